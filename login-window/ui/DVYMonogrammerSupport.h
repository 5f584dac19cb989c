// The monogram renderers of the login window's avatars: one per avatar style
// (0 to 3) and supported diameter, prepared once.
//
//   auto renderer = DVYMonogrammerSupport::monogramWithStyle(0, 100);   // the 120-point one
//
// Thread-safe.
#pragma once

#include "Contacts/ContactMonogrammer.h"

#include <optional>
#include <vector>

class DVYMonogrammerSupport {
public:
    // 256, 180, 120, 89, 76, 45.
    static const std::vector<double>& supportedMonogramDiametersSortedInDescendingOrder();
    // The renderer of the smallest supported diameter not below `diameter`
    // (45 or less: the 45-point one); none above 256 or for another style.
    static std::optional<vorn::contacts::ContactMonogrammer> monogramWithStyle(int style, double diameter);
};
