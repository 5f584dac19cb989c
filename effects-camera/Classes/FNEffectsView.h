// The effects view as it stands until the effects themselves arrive: frames
// are shown unchanged, modes toggle at once, stills come back unchanged in
// single-effect mode and not at all in grid mode. It keeps the mode and the
// chosen effect in the preferences as the real view does.
//
//   auto view = FNEffectsView::make(screenBounds, std::nullopt);  // nil effect: the grid
//   view->setDelegate(controller);
//   view->renderViewWithInputBuffer(sample);        // main thread
//
// Main thread, except createRenderedPixelBufferWithBuffer (any thread).
#pragma once

#include "FNStillProcessor.h"

#include "Media/SampleBuffer.h"
#include "UI/View.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

class FNEffectsView;

class FNEffectsViewDelegate {
public:
    virtual ~FNEffectsViewDelegate() = default;
    // effectsView:willChangeMode:toMode:
    virtual void effectsView(FNEffectsView& view, int fromMode, int toMode) = 0;
    virtual void effectsViewDidChangeMode(FNEffectsView& view) = 0;
};

class FNEffectsView : public vorn::ui::View, public FNStillRenderer {
public:
    static constexpr int kSingleEffectMode = 0;
    static constexpr int kGridMode = 1;
    static constexpr const char* kDefaultEffect = "Normal";

    // A given effect name opens that effect full screen; none opens the grid.
    // The nine effects in grid order.
    static const std::array<const char*, 9>& effectNames();

    static std::shared_ptr<FNEffectsView> make(vorn::ui::Rect frame, std::optional<std::string> effectName);
    FNEffectsView(vorn::ui::Rect frame, std::optional<std::string> effectName);

    int mode() const { return mode_.load(); }
    const std::string& currentEffect() const { return effect_; }
    void setDelegate(std::weak_ptr<FNEffectsViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void toggleEffectsMode();
    void renderViewWithInputBuffer(const vorn::SampleBuffer& sample);
    std::shared_ptr<vorn::PixelBuffer> createRenderedPixelBufferWithBuffer(const vorn::PixelBuffer& buffer) override;

    bool mirrorFilterRendering() const { return mirrored_; }
    void setMirrorFilterRendering(bool mirrored) { mirrored_ = mirrored; }
    int orientation() const { return orientation_; }
    void setOrientation(int orientation, double duration);
    bool hasShakeMotion() const { return false; }

    // Camera switch: freeze on the last picture until the flip.
    void disableUpdate() { frozen_ = true; }
    void enableUpdate() { frozen_ = false; }
    void flipAppearance(bool front);
    void resetQueueDimensions() { queueSized_ = false; }
    void resetAllEffects() { ++resets_; }

    // What the screen shows now, and how it got there (for drawing and tests).
    const std::shared_ptr<vorn::PixelBuffer>& displayedFrame() const { return displayed_; }
    int renderedFrameCount() const { return renderedFrames_; }
    bool isFrozen() const { return frozen_; }
    int flipCount() const { return flips_; }
    int resetCount() const { return resets_; }

    void draw(QPainter& painter) override;
    bool canBecomeFirstResponder() const override { return true; }

private:
    void tapInGrid(vorn::ui::Point point);

    std::atomic<int> mode_;
    std::string effect_;
    std::weak_ptr<FNEffectsViewDelegate> delegate_;
    bool mirrored_ = false;
    int orientation_ = 1;
    bool frozen_ = false;
    bool queueSized_ = false;
    int flips_ = 0;
    int resets_ = 0;
    int renderedFrames_ = 0;
    std::shared_ptr<vorn::PixelBuffer> displayed_;
};
