#include "PUPUserImage.h"

#include "PUPSettingsLog.h"

std::optional<vorn::ui::Image> PUPUserImage(const OVKUser& user) {
    if (!user.userImageData() || user.userImageData()->empty()) return std::nullopt;
    auto image = vorn::ui::Image::fromData(*user.userImageData());
    if (!image || image->isNull()) {
        PUPGeneralLog().error("The photo of user %{public}@ cannot be decoded; the monogram stays", user.userIdentifier());
        return std::nullopt;
    }
    return *image;
}

vorn::ui::Image PUPCircularImage(const vorn::ui::Image& image, const vorn::ui::Rect& bounds) {
    vorn::ui::ImageContext context(bounds.size);
    context.clipToOval();
    context.draw(image, vorn::ui::aspectFillRect(image.size(), context.bounds()));
    return context.makeImage();
}
