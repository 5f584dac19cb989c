// Shows an image with a content mode (scaled to fill, fit or fill with the
// aspect kept, or centred); a template image is drawn in the tint colour.
#pragma once

#include "UI/Image.h"
#include "UI/View.h"

namespace vorn::ui {

class ImageView : public View {
public:
    explicit ImageView(std::optional<Image> image = std::nullopt, Rect frame = {});
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode mode);

    Size intrinsicContentSize() const override;
    void draw(QPainter& painter) override;
    std::uint64_t accessibilityTraits() const override { return View::accessibilityTraits() | AccessibilityTrait::Image; }

private:
    std::optional<Image> image_;
    ContentMode mode_ = ContentMode::ScaleToFill;
};

}  // namespace vorn::ui
