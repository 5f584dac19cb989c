#include "FNEffectsView.h"

#include "Foundation/UserDefaults.h"

using namespace vorn;

std::shared_ptr<FNEffectsView> FNEffectsView::make(std::optional<std::string> effectName) {
    return std::make_shared<FNEffectsView>(std::move(effectName));
}

FNEffectsView::FNEffectsView(std::optional<std::string> effectName)
    : mode_(effectName ? kSingleEffectMode : kGridMode), effect_(effectName.value_or(kDefaultEffect)) {}

void FNEffectsView::toggleEffectsMode() {
    int from = mode_.load();
    int to = from == kGridMode ? kSingleEffectMode : kGridMode;
    auto delegate = delegate_.lock();
    if (delegate) delegate->effectsView(*this, from, to);
    mode_ = to;
    if (auto defaults = UserDefaults::standardUserDefaults()) {
        (void)defaults->setInteger(to, "Current Effect Mode");
        if (to == kSingleEffectMode) (void)defaults->setObject(Value(effect_), "Current Effect");
    }
    if (delegate) delegate->effectsViewDidChangeMode(*this);
}

void FNEffectsView::renderViewWithInputBuffer(const SampleBuffer& sample) {
    if (!sample.imageBuffer()) return;
    queueSized_ = true;
    if (frozen_) return;
    displayed_ = sample.imageBuffer();
    ++renderedFrames_;
}

std::shared_ptr<PixelBuffer> FNEffectsView::createRenderedPixelBufferWithBuffer(const PixelBuffer& buffer) {
    if (mode_.load() == kGridMode) return nullptr;
    auto copy = buffer.copy();
    return copy ? *copy : nullptr;
}

void FNEffectsView::setOrientation(int orientation, double) { orientation_ = orientation; }

void FNEffectsView::flipAppearance(bool) {
    ++flips_;
    enableUpdate();
}
