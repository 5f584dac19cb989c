// Photos of course users as the pane's rows draw them: the user's image data
// decoded (data that does not decode counts as none, and is logged), and a
// photo cut to the circle of an avatar's bounds, filling it centred.
#pragma once

#include "OrvelleKit/OVKUser.h"
#include "UI/Geometry.h"
#include "UI/Image.h"

#include <optional>

std::optional<vorn::ui::Image> PUPUserImage(const OVKUser& user);
// The image drawn into the oval inscribed in `bounds` (origin ignored), aspect-filled.
vorn::ui::Image PUPCircularImage(const vorn::ui::Image& image, const vorn::ui::Rect& bounds);
