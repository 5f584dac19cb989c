// Images of the photo library's user-interface services: its named images
// ("BlueCheckSelected.png", the check badge of a selected photo) and library
// pictures turned into toolkit images.
#pragma once

#include "Media/PixelBuffer.h"

#include "UI/Image.h"

#include <optional>
#include <string>

namespace vorn {

class PhotosUIImages {
public:
    // None for a name the services do not have.
    static std::optional<ui::Image> imageNamed(const std::string& name);
    static ui::Image imageFromPixelBuffer(const PixelBuffer& buffer);
};

}  // namespace vorn
