#include "FNCurtainView.h"

#include "FNResources.h"

#include "UI/Screen.h"

#include <QPainter>

using namespace vorn::ui;

namespace {
const TimingCurve kCurtainCurve(0.24389, 0.0060729, 0.8553, 0.72672);
}

std::optional<Image> FNCurtainView::curtainImageWithStyle(int) {
    std::string name = Screen::main().scale() == 1 ? "Default.png" : "Default@2x.png";
    auto image = Image::fromFile(FNResources::path(name));
    if (!image) return std::nullopt;
    return *image;
}

std::shared_ptr<FNCurtainView> FNCurtainView::make(int style) { return std::make_shared<FNCurtainView>(style); }

FNCurtainView::FNCurtainView(int style) : View(Rect()), style_(style) {
    setBackgroundColor(Color::black());
    applyStyle();
}

void FNCurtainView::applyStyle() {
    image_ = curtainImageWithStyle(style_);
    setNeedsDisplay();
}

void FNCurtainView::setStyle(int style) {
    if (style == style_ || animating_) return;
    style_ = style;
    applyStyle();
}

bool FNCurtainView::animateWithStyle(int style, std::function<void()> didStartBlock, std::function<void()> completionBlock) {
    if (animating_) return false;
    animating_ = true;
    didStartBlock_ = std::move(didStartBlock);
    completionBlock_ = std::move(completionBlock);
    bool closing = style == 1;
    animation_ = BasicAnimation::opacity(closing ? 0 : 1, closing ? 1 : 0, kFadeDuration, kCurtainCurve);
    setAlpha(closing ? 1 : 0);
    animation_->setDelegate(std::static_pointer_cast<BasicAnimationDelegate>(std::dynamic_pointer_cast<FNCurtainView>(shared_from_this())));
    animation_->addToView(shared_from_this(), "curtain");
    return true;
}

void FNCurtainView::animationDidStart(BasicAnimation&) {
    auto keep = shared_from_this();
    if (auto block = std::exchange(didStartBlock_, {})) block();
}

void FNCurtainView::animationDidStop(BasicAnimation&, bool) {
    auto keep = shared_from_this();  // the owner may drop the curtain in the block
    if (auto block = std::exchange(completionBlock_, {})) block();
    if (animation_) {
        animation_->setDelegate({});
        animation_.reset();
    }
}

void FNCurtainView::draw(QPainter& painter) {
    if (!image_) return;
    auto b = bounds();
    Rect target = aspectFillRect(image_->size(), Rect(0, 0, b.width(), b.height()));
    painter.save();
    painter.setClipRect(QRectF(0, 0, b.width(), b.height()));
    image_->draw(painter, target);
    painter.restore();
}
