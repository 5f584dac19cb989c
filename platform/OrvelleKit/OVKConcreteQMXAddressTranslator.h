// Turns a destination (an account identifier such as "mailto:teacher@school.example",
// or a plain address) into a local service address: the characters an address
// may not hold become '_'.
#pragma once

#include <string>
#include <string_view>

class OVKConcreteQMXAddressTranslator {
public:
    std::string addressForDestination(std::string_view destination) const {
        std::string out;
        for (char c : destination.substr(0, 100)) {
            bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '@' || c == ':' || c == '-';
            out += allowed ? c : '_';
        }
        if (!out.empty() && out.front() == '.') out.front() = '_';
        return out;
    }
};
