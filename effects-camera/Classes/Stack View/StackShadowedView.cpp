#include "StackShadowedView.h"

#include "ShadowView.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <numbers>

using namespace vorn::ui;

StackShadowedView::StackShadowedView(Rect frame) : View(frame), base_(frame) {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clear());
    shadow_ = std::make_shared<ShadowView>();
    addSubview(shadow_);
    apply();
}

Rect StackShadowedView::cardFrame() const {
    return Rect(base_.minX() + transform_.tx, base_.minY() + transform_.ty, base_.width(), base_.height());
}

Rect StackShadowedView::cardBounds() const { return Rect(kMargin, kMargin, base_.width(), base_.height()); }

void StackShadowedView::setUntransformedFrame(const Rect& frame) {
    base_ = frame;
    apply();
}

void StackShadowedView::setTransform(const StackTransform& transform) {
    transform_ = transform;
    apply();
}

void StackShadowedView::apply() {
    Rect card = cardFrame();
    setFrame(Rect(card.minX() - kMargin, card.minY() - kMargin, card.width() + 2 * kMargin, card.height() + 2 * kMargin));
    layoutSubviews();
    setNeedsDisplay();
}

void StackShadowedView::setPrintBorderWidth(double width) {
    border_ = width;
    layoutSubviews();
    setNeedsDisplay();
}

std::shared_ptr<View> StackShadowedView::innerView() const {
    const auto& views = subviews();
    return views.empty() || views.back() == shadow_ ? nullptr : views.back();
}

void StackShadowedView::updateShadowView() {
    Rect card = cardBounds();
    double o = kShadowOutset;
    shadow_->setFrame(Rect(card.minX() - o, card.minY() - o, card.width() + 2 * o, card.height() + 2 * o));
}

Size StackShadowedView::sizeThatFits(Size size) const {
    auto inner = innerView();
    return inner ? inner->sizeThatFits(size) : size;
}

void StackShadowedView::layoutSubviews() {
    updateShadowView();
    Rect card = cardBounds();
    bool turned = transform_.angle != 0;
    shadow_->widget()->setVisible(!turned);
    if (auto inner = innerView()) {
        inner->setFrame(Rect(card.minX() + border_, card.minY() + border_, std::max(0.0, card.width() - 2 * border_),
                             std::max(0.0, card.height() - 2 * border_)));
        // A turned print is drawn by this view from a picture of its inner view.
        inner->widget()->setVisible(!turned && !inner->isHidden());
    }
}

void StackShadowedView::draw(QPainter& painter) {
    if (transform_.angle == 0) return;
    Rect card = cardBounds();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(card.midX(), card.midY());
    painter.rotate(transform_.angle * 180 / std::numbers::pi);
    QRectF r(-card.width() / 2, -card.height() / 2, card.width(), card.height());
    ShadowView::drawCard(painter, r.x(), r.y(), r.width(), r.height());
    if (auto inner = innerView()) {
        QPixmap picture = inner->widget()->grab();
        painter.drawPixmap(r.adjusted(border_, border_, -border_, -border_), picture, QRectF(picture.rect()));
    }
}
