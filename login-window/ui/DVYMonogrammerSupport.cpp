#include "DVYMonogrammerSupport.h"

#include <map>

using vorn::contacts::ContactMonogrammer;
using vorn::contacts::ContactMonogramStyle;

const std::vector<double>& DVYMonogrammerSupport::supportedMonogramDiametersSortedInDescendingOrder() {
    static const std::vector<double> diameters = {256, 180, 120, 89, 76, 45};
    return diameters;
}

std::optional<ContactMonogrammer> DVYMonogrammerSupport::monogramWithStyle(int style, double diameter) {
    static const auto renderers = [] {
        std::map<std::pair<int, double>, ContactMonogrammer> table;
        for (int s = 0; s <= 3; ++s)
            for (double d : supportedMonogramDiametersSortedInDescendingOrder())
                table.emplace(std::pair(s, d), ContactMonogrammer(ContactMonogramStyle(s), d));
        return table;
    }();
    if (style < 0 || style > 3) return std::nullopt;
    std::optional<double> chosen;
    for (double d : supportedMonogramDiametersSortedInDescendingOrder())
        if (d >= diameter) chosen = d;
    if (!chosen) return std::nullopt;
    return renderers.at({style, *chosen});
}
