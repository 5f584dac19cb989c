// The login window's own template images, drawn once in white on clear so
// that they can be tinted: "Guest" and "BigGuest" (a person's silhouette),
// "ClassSilhouette" (three people) and "Chevron".
//
//   auto guest = DVYImageAssets::imageNamed("BigGuest");   // none for another name
//
// Thread-safe.
#pragma once

#include "UI/Image.h"

#include <optional>
#include <string>

class DVYImageAssets {
public:
    static std::optional<vorn::ui::Image> imageNamed(const std::string& name);
};
