// The live preview through nine effects: a 3 x 3 grid of all of them (one
// mosaic rendered per frame, each cell showing its third) or the chosen one
// full screen, where taps, pans and double taps steer its inputs. Renders
// stills through the chosen effect, animates between the two modes (0.25 s),
// keeps "Current Effect Mode" and "Current Effect", freezes and flips its
// picture while the camera is switched, and turns effects and labels with the
// device's orientation.
//
//   auto view = FNEffectsView::make(screenBounds, std::nullopt);  // no effect: the grid
//   view->setDelegate(controller);
//   view->renderViewWithInputBuffer(sample);        // main thread
//
// Main thread, except createRenderedPixelBufferWithBuffer (any thread: it
// renders from a copy of the chosen filter taken on the main thread).
#pragma once

#include "FNProxyLayer.h"
#include "FNStillProcessor.h"

#include "Media/CaptureDevice.h"
#include "Media/EffectsContext.h"
#include "Media/SampleBuffer.h"
#include "UI/GestureRecognizer.h"
#include "UI/View.h"

#include "Foundation/RunLoop.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FNEffectsView;

class FNEffectsViewDelegate {
public:
    virtual ~FNEffectsViewDelegate() = default;
    // effectsView:willChangeMode:toMode:
    virtual void effectsView(FNEffectsView& view, int fromMode, int toMode) = 0;
    virtual void effectsViewDidChangeMode(FNEffectsView& view) = 0;
};

// The testing animation delegate told of the mode changes' and the flip's animations.
class FNEffectsViewAnimationObserver {
public:
    virtual ~FNEffectsViewAnimationObserver() = default;
    virtual void animationDidStart() {}
    virtual void animationDidStop() {}
};

class FNEffectsView : public vorn::ui::View, public FNStillRenderer {
public:
    static constexpr int kSingleEffectMode = 0;
    static constexpr int kGridMode = 1;
    static constexpr const char* kDefaultEffect = "Normal";  // what single mode shows when nothing was chosen
    static constexpr double kModeChangeDuration = 0.25;
    static constexpr double kParameterAnimationDuration = 0.5;
    static constexpr double kFlipDuration = 0.4;

    static const std::array<const char*, 9>& effectNames();

    // Geometry and tables (pure functions, pixels or points as named).
    struct LabelTransform {
        double rotation = 0;
        vorn::ui::Point translation;  // after the rotation about the label's centre
    };
    static vorn::ui::Size sampleBuffersSize(const std::vector<vorn::CaptureDeviceFormat>& formats,
                                            vorn::ui::Size screenPixels);
    static vorn::ui::Rect gridCellFrame(int index, vorn::ui::Size screen);
    static vorn::ui::Rect normalizedAspectFillContentsRect(vorn::ui::Size contents, vorn::ui::Size view);
    static vorn::ui::Rect cellContentsRect(int index, vorn::ui::Rect mosaicRect);
    static vorn::ui::Rect bottomSafeAreaInsetRect(int orientation, double inset, vorn::ui::Size size);
    static LabelTransform labelTransform(vorn::ui::Rect cell, int orientation, vorn::ui::Rect strip);
    static double rotationAngle(int orientation, bool mirrored);
    static int quadrant(double angle);
    // (from, to) for a turn from `current` to `target`.
    static std::pair<float, float> rotationPath(double current, double target, bool mirrored);

    static std::shared_ptr<FNEffectsView> make(vorn::ui::Rect frame, std::optional<std::string> effectName);
    FNEffectsView(vorn::ui::Rect frame, std::optional<std::string> effectName);
    ~FNEffectsView() override;

    int mode() const { return mode_.load(); }
    const std::string& currentEffect() const { return effect_; }
    vorn::EffectFilter* currentFilter() const;
    vorn::EffectFilter* filterAt(int cell) const;
    void setDelegate(std::weak_ptr<FNEffectsViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setAnimationObserver(std::weak_ptr<FNEffectsViewAnimationObserver> o) { observer_ = std::move(o); }

    void toggleEffectsMode();
    void renderViewWithInputBuffer(const vorn::SampleBuffer& sample);
    std::shared_ptr<vorn::PixelBuffer> createRenderedPixelBufferWithBuffer(const vorn::PixelBuffer& buffer) override;

    bool isAnimating() const { return animating_; }
    void setAnimating(bool animating) { animating_ = animating; }
    bool mirrorFilterRendering() const { return mirrored_; }
    void setMirrorFilterRendering(bool mirrored);
    int orientation() const { return orientation_; }
    void setOrientation(int orientation) { orientation_ = orientation; }
    void setOrientation(int orientation, double duration);
    bool hasShakeMotion() const { return false; }

    // Camera switch: freeze on the last picture, flip, thaw.
    void disableUpdate();
    void flipAppearance(bool front);
    void enableUpdate();
    void resetQueueDimensions() { didSetQueueDimensions_ = false; }

    void resetAllEffects();
    void resetCurrentEffect();
    void updateEffectsForCameraToggle();
    // In grid mode, a tap on that effect's cell; otherwise nothing.
    void ppt_simulateEffectLayerTap(const std::string& filterName);

    // Gesture entry points (the recognizers call these; tests may too).
    void tapAt(vorn::ui::Point point, bool ended = true);
    void panWith(const std::vector<vorn::ui::Point>& touches, vorn::ui::Point translation, vorn::ui::GestureState state);
    void rotateBy(float rotation, vorn::ui::GestureState state);

    // State for drawing and tests.
    vorn::ui::Size smallImageSize() const { return smallSize_; }
    vorn::ui::Size largeImageSize() const { return largeSize_; }
    const vorn::ImageQueue& nineUpQueue() const { return nineUpQueue_; }
    const vorn::ImageQueue& directQueue() const { return directQueue_; }
    const FNProxyLayer& proxyLayer() const { return proxy_; }
    bool hasFullScreenEffectLayer() const { return fullScreenLayer_; }
    bool panIsInstalled() const { return panInstalled_; }
    bool doubleTapIsEnabled() const;
    int gridSelectedCell() const { return selectedCell_; }
    int renderedFrameCount() const { return renderedFrames_; }
    bool isFrozen() const { return toggleAnimationCount_ > 0; }
    int freezeCount() const { return toggleAnimationCount_; }
    bool hasSnapshot() const { return bool(snapshot_); }
    int flipCount() const { return flips_; }
    const std::string& flipAnimationKey() const { return flipKey_; }
    const std::string& flipDirection() const { return flipDirection_; }
    int resetCount() const { return resets_; }
    LabelTransform labelTransformOf(int cell) const { return labels_[std::size_t(cell)].transform; }
    bool labelIsAnimating(int cell) const;

    void draw(QPainter& painter) override;
    void layoutSubviews() override;
    bool canBecomeFirstResponder() const override { return true; }

private:
    struct Label {
        LabelTransform transform;  // model
        LabelTransform from;       // the orientation animation's first value
        double animationStart = -1, animationDuration = 0;
        double opacity = 1;        // model (mode changes fade it)
    };
    struct Snapshot {
        std::shared_ptr<vorn::PixelBuffer> mosaic, direct;
        double flipStart = -1;
        bool front = false;
    };
    struct ModeAnimation {
        bool toSingle = true;
        double start = 0;
    };

    void initializeImageSizes();
    void createPixelBufferPools();
    void setImageQueueDimensions(int width, int height);
    void setCurrentMode(int mode);
    void setCurrentEffect(const std::string& name);
    void displayFullScreenMode();
    void displayGridViewMode();
    void displayFullScreenEffect(const std::string& name);
    void addSingleEffectGestures();
    void removeSingleEffectGestures();
    void copyAnimatedValues();
    void resetFilterDefaultsHonorDeviceOrientation(vorn::EffectFilter& filter) const;
    void rotateFilters(int orientation, double duration);
    void runAfter(double seconds, std::function<void()> completion);
    int cellAt(vorn::ui::Point point) const;
    vorn::ui::Size screenSize() const;
    vorn::ui::Size renderSize() const;
    vorn::ui::Point toRenderSpace(vorn::ui::Point p) const;
    int labelOrientation(int orientation) const;
    void placeLabels();
    void ignoreInteraction(bool ignore);

    std::atomic<int> mode_;
    std::string effect_;
    int selectedCell_ = -1;
    std::weak_ptr<FNEffectsViewDelegate> delegate_;
    std::weak_ptr<FNEffectsViewAnimationObserver> observer_;
    std::array<std::unique_ptr<vorn::EffectFilter>, 9> filters_;  // by cell; a missing one stays empty
    vorn::EffectsContext context_;
    vorn::EffectsContext stillContext_{vorn::EffectsContext::Priority::Low};
    std::shared_ptr<vorn::PixelBufferPool> smallPool_, largePool_;
    vorn::ImageQueue nineUpQueue_{0, 0, 4};
    vorn::ImageQueue directQueue_{0, 0, 4};
    std::array<Label, 9> labels_;
    std::array<std::shared_ptr<vorn::ui::View>, 9> cellViews_;  // empty views naming the cells for accessibility
    FNProxyLayer proxy_;
    std::shared_ptr<vorn::ui::TapGestureRecognizer> tap_, doubleTap_;
    std::shared_ptr<vorn::ui::PanGestureRecognizer> pan_;
    // Made but never added (as the view has always done): a pinch without an
    // action of its own and a rotation that would steer the chosen effect.
    std::shared_ptr<vorn::ui::PinchGestureRecognizer> pinch_;
    std::shared_ptr<vorn::ui::RotationGestureRecognizer> rotation_;
    bool panInstalled_ = false;
    std::optional<Snapshot> snapshot_;
    int toggleAnimationCount_ = 0;
    std::function<void()> didRenderBlock_;
    std::optional<ModeAnimation> modeAnimation_;
    bool fullScreenLayer_ = false;
    int orientation_ = 1;
    bool forceRender9UpGrid_ = false;
    bool didSetQueueDimensions_ = false;
    bool mirrored_ = false;
    bool animating_ = false;
    vorn::ui::Size smallSize_, largeSize_;
    std::vector<vorn::TimerHandle> timers_;
    int flips_ = 0;
    int resets_ = 0;
    int renderedFrames_ = 0;
    std::string flipKey_, flipDirection_;
    // The chosen filter as the main thread last set it, for stills.
    mutable std::mutex stillMutex_;
    std::unique_ptr<vorn::EffectFilter> stillFilter_;
    bool stillMirrored_ = false;
};
