#include "FNSelectionLabel.h"

#include <array>

std::string FNSelectionLabel::text(const Lookup& lookup, std::size_t count) {
    const char* key = count == 0 ? "SELECT_PHOTOS_MESSAGE" : count == 1 ? "ONE_SELECTED_MESSAGE" : "PLURAL_SELECTED_MESSAGE";
    return fillCount(lookup ? lookup(key) : std::string(key), count);
}

std::string FNSelectionLabel::fillCount(std::string_view format, std::size_t count) {
    static constexpr std::array<std::string_view, 8> kPlaceholders{"%1$ld", "%1$d", "%1$@", "%ld", "%lu", "%d", "%u", "%i"};
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (format.substr(i, 2) == "%%") {
            out += '%';
            i += 2;
            continue;
        }
        std::string_view match;
        if (!filled) {
            for (auto p : kPlaceholders)
                if (format.substr(i, p.size()) == p) {
                    match = p;
                    break;
                }
            if (match.empty() && format.substr(i, 2) == "%@") match = "%@";
        }
        if (!match.empty()) {
            out += std::to_string(count);
            filled = true;
            i += match.size();
        } else {
            out += format[i++];
        }
    }
    return out;
}
