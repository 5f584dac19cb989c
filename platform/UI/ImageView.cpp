#include "UI/ImageView.h"

#include <QPainter>

namespace vorn::ui {

ImageView::ImageView(std::optional<Image> image, Rect frame) : View(frame), image_(std::move(image)) {
    setUserInteractionEnabled(false);
    if (frame.isEmpty() && image_) setFrame(Rect(frame.origin, image_->size()));
}

void ImageView::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
    mode_ = mode;
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const { return image_ ? image_->size() : Size{-1, -1}; }

void ImageView::draw(QPainter& painter) {
    if (!image_ || image_->isNull()) return;
    Rect b = bounds();
    Rect target = b;
    switch (mode_) {
    case ContentMode::ScaleAspectFit: target = aspectFitRect(image_->size(), b); break;
    case ContentMode::ScaleAspectFill: target = aspectFillRect(image_->size(), b); break;
    case ContentMode::Center:
        target = Rect(b.midX() - image_->size().width / 2, b.midY() - image_->size().height / 2, image_->size().width,
                      image_->size().height);
        break;
    default: break;
    }
    painter.save();
    if (mode_ == ContentMode::ScaleAspectFill || clipsToBounds()) painter.setClipRect(b.toQRectF());
    const TraitCollection traits = traitCollection();
    image_->draw(painter, target, tintColor().toQColor(traits), traits.layoutDirection);
    painter.restore();
}

}  // namespace vorn::ui
