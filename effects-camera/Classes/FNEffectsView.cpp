#include "FNEffectsView.h"

#include "FNLog.h"

#include "Foundation/UserDefaults.h"
#include "UI/Font.h"
#include "UI/Screen.h"
#include "UI/TimingCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QImage>
#include <QPainter>

using namespace vorn;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kOrientationKey = "inputOrientation";
constexpr const char* kPointKey = "inputPoint";

// The platform's device-capability queries: no device class of this
// platform answers yes, so both sizes come from the cameras' formats.
bool deviceClassAnswersYes() { return false; }

QImage imageOf(const PixelBuffer& buffer) {
    return QImage(buffer.baseAddress(), buffer.width(), buffer.height(), qsizetype(buffer.bytesPerRow()),
                  QImage::Format_RGB32);
}

double easeInOut(double t) { return ui::TimingCurve::easeInEaseOut().valueAt(std::clamp(t, 0.0, 1.0)); }

Rect lerp(Rect a, Rect b, double t) {
    return Rect(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                a.height() + (b.height() - a.height()) * t);
}

}  // namespace

// Tables and geometry

const std::array<const char*, 9>& FNEffectsView::effectNames() { return EffectFilter::filterNames(); }

Size FNEffectsView::sampleBuffersSize(const std::vector<CaptureDeviceFormat>& formats, Size screenPixels) {
    int photoW = 0, photoH = 0;
    for (const auto& f : formats)
        if (f.pixelFormat == "420f" && f.height > 0 && double(f.width) / f.height < 1.38 && f.width > photoW) {
            photoW = f.width;
            photoH = f.height;
        }
    if (photoW == 0) return {0, 0};
    long long w = std::llround(std::min(screenPixels.width, screenPixels.height));
    long long h = std::llround(std::max(screenPixels.width, screenPixels.height));
    long long wp = w, hp = h;
    if (4 * w != 3 * h) {
        wp = 4 * w < 3 * h ? 3 * h / 4 : w;
        wp = (wp + 11) / 12 * 12;
        hp = 4 * (wp / 3);
    }
    int shortSide = std::min(photoW, photoH), longSide = std::max(photoW, photoH);
    if (shortSide > wp || longSide > hp) return {double(wp), double(hp)};
    return {double(shortSide), double(longSide)};
}

Rect FNEffectsView::gridCellFrame(int index, Size screen) {
    double w = std::ceil((screen.width - 4) / 3), h = std::ceil((screen.height - 4) / 3);
    return Rect((w + 2) * (index % 3), (h + 2) * (index / 3), w, h);
}

Rect FNEffectsView::normalizedAspectFillContentsRect(Size c, Size v) {
    if (v.height == 0 || c.width == 0 || v.width == 0 || c.height == 0) return Rect(0, 0, 1, 1);
    double a = c.width * v.height, b = c.height * v.width;
    double w = a >= b ? b / a : 1, h = a >= b ? 1 : a / b;
    return Rect((1 - w) / 2, (1 - h) / 2, w, h);
}

Rect FNEffectsView::cellContentsRect(int index, Rect r) {
    float column = float(index % 3), row = float(index / 3);
    float x = (r.x() == 0 ? 0.0005f : float(r.x()) / 3.0f) + column / 3.0f;
    float y = (r.y() == 0 ? 0.0005f : float(r.y()) / 3.0f) + (2.0f - row) / 3.0f;
    float w = (r.x() == 0 ? float(r.width()) - 0.003f : float(r.width())) / 3.0f;
    float h = (r.y() == 0 ? float(r.height()) - 0.003f : float(r.height())) / 3.0f;
    return Rect(x, y, w, h);
}

Rect FNEffectsView::bottomSafeAreaInsetRect(int o, double i, Size s) {
    switch (o) {
    case 0:
    case 1: return Rect(0, s.height - i, s.width, i);
    case 2: return Rect(0, 0, s.width, i);
    case 3: return Rect(0, 0, i, s.width);
    case 4: return Rect(s.height - i, 0, i, s.width);
    default: return Rect();
    }
}

FNEffectsView::LabelTransform FNEffectsView::labelTransform(Rect f, int o, Rect s) {
    bool stripHit = s.width() > 0 && s.height() > 0 && s.x() < f.maxX() && f.x() < s.maxX() && s.y() < f.maxY() &&
                    f.y() < s.maxY();
    double inset = stripHit ? 52 : 22;
    Rect inner(inset, inset, f.width() - 2 * inset, f.height() - 2 * inset);
    Point anchor;
    double rotation = 0;
    switch (o) {
    case 2: anchor = {inner.midX(), inner.y()}; rotation = kPi; break;
    case 3: anchor = {inner.x(), inner.midY()}; rotation = kPi / 2; break;
    case 4: anchor = {inner.maxX(), inner.midY()}; rotation = -kPi / 2; break;
    default:
        if (o <= 4) anchor = {inner.midX(), inner.maxY()};
        else return {0, {0 - inner.midX(), 0 - inner.midY()}};
    }
    return {rotation, {anchor.x - inner.midX(), anchor.y - inner.midY()}};
}

double FNEffectsView::rotationAngle(int o, bool mirrored) {
    switch (o) {
    case 1: return kPi / 2;
    case 2: return -kPi / 2;
    case 3: return mirrored ? kPi : 0;
    case 4: return mirrored ? 0 : kPi;
    default: return 0;
    }
}

int FNEffectsView::quadrant(double angle) {
    long q = std::lround(angle / (kPi / 2)) % 4;
    return int(q < 0 ? q + 4 : q);
}

std::pair<float, float> FNEffectsView::rotationPath(double current, double target, bool mirrored) {
    // In quarter turns; row: the current angle's quadrant, column: the target's.
    static const int plain[4][4][2] = {{{0, 0}, {0, 1}, {0, 2}, {0, -1}},
                                       {{1, 0}, {0, 0}, {1, 2}, {1, 3}},
                                       {{2, 0}, {2, 1}, {0, 0}, {2, 3}},
                                       {{-1, 0}, {3, 1}, {3, 2}, {0, 0}}};
    static const int mirror[4][4][2] = {{{0, 0}, {0, 1}, {0, 2}, {0, -1}},
                                        {{1, 0}, {0, 0}, {1, 2}, {1, -1}},
                                        {{2, 0}, {2, 1}, {0, 0}, {2, 3}},
                                        {{-1, 0}, {-1, 1}, {3, 2}, {0, 0}}};
    int from = quadrant(current), to = quadrant(target);
    // Same quadrant: no turn (the table's "0, 0" would send quadrants 1 to 3 to angle 0).
    if (from == to) return {float(target), float(target)};
    const auto& cell = (mirrored ? mirror : plain)[from][to];
    return {float(cell[0] * kPi / 2), float(cell[1] * kPi / 2)};
}

// Creation

std::shared_ptr<FNEffectsView> FNEffectsView::make(Rect frame, std::optional<std::string> effectName) {
    auto view = std::make_shared<FNEffectsView>(frame, effectName);
    std::weak_ptr<FNEffectsView> weak = view;
    view->doubleTap_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->resetCurrentEffect();
    });
    view->doubleTap_->numberOfTapsRequired = 2;
    view->doubleTap_->setEnabled(false);
    view->tap_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
        if (auto self = weak.lock()) self->tapAt(tap.locationInView(self.get()), tap.state() == ui::GestureState::Ended);
    });
    view->tap_->requireGestureRecognizerToFail(view->doubleTap_);
    view->pan_ = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        if (!self) return;
        auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
        std::vector<Point> touches;
        for (std::size_t i = 0; i < pan.numberOfTouches(); ++i) touches.push_back(pan.locationOfTouch(i, self.get()));
        self->panWith(touches, pan.translationInView(self.get()), pan.state());
    });
    for (std::size_t i = 0; i < 9; ++i) {
        auto cell = std::make_shared<ui::View>(gridCellFrame(int(i), frame.size));
        cell->setUserInteractionEnabled(false);  // touches go to the effects view
        cell->setAccessibilityLabel(effectNames()[i]);
        cell->setHidden(view->mode() != kGridMode);
        view->addSubview(cell);
        view->cellViews_[i] = cell;
    }
    view->pinch_ = std::make_shared<ui::PinchGestureRecognizer>();
    view->rotation_ = std::make_shared<ui::RotationGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock())
            self->rotateBy(float(static_cast<ui::RotationGestureRecognizer&>(g).rotation()), g.state());
    });
    view->addGestureRecognizer(view->tap_);
    view->addGestureRecognizer(view->doubleTap_);
    if (effectName) view->displayFullScreenEffect(*effectName);
    return view;
}

FNEffectsView::FNEffectsView(Rect frame, std::optional<std::string> effectName)
    : View(frame), mode_(effectName ? kSingleEffectMode : kGridMode), effect_(effectName.value_or("")) {
    initializeImageSizes();
    setBackgroundColor(ui::Color::black());
    setAccessibilityIdentifier("FNEffectsView");
    setAccessibilityLabel("Effects Preview");
    for (std::size_t i = 0; i < 9; ++i) filters_[i] = EffectFilter::make(effectNames()[i]);
    for (auto& f : filters_)
        if (f) resetFilterDefaultsHonorDeviceOrientation(*f);
    createPixelBufferPools();
    context_.setPools(smallPool_, largePool_);
    directQueue_.setSize(int(smallSize_.width), int(smallSize_.height));
    nineUpQueue_.setSize(int(largeSize_.width), int(largeSize_.height));
    placeLabels();
}

FNEffectsView::~FNEffectsView() {
    for (auto& t : timers_) t.cancel();
}

void FNEffectsView::initializeImageSizes() {
    Size screen = ui::Screen::main().bounds().size;
    double scale = ui::Screen::main().scale();
    Size pixels{std::min(screen.width, screen.height) * scale, std::max(screen.width, screen.height) * scale};
    auto formatsAt = [&](CaptureDevicePosition position) {
        auto device = CaptureDevice::defaultDeviceWithPosition(position);
        return device ? device->formats : std::vector<CaptureDeviceFormat>{};
    };
    smallSize_ = deviceClassAnswersYes() ? Size{960, 1280} : sampleBuffersSize(formatsAt(CaptureDevicePosition::Front), pixels);
    largeSize_ = deviceClassAnswersYes() ? Size{1536, 2048} : sampleBuffersSize(formatsAt(CaptureDevicePosition::Back), pixels);
}

void FNEffectsView::createPixelBufferPools() {
    auto small = PixelBufferPool::make(int(smallSize_.width), int(smallSize_.height), 3);
    if (small) smallPool_ = *small;
    else fnLog().error("*** There was an error in creating the smaller pixel buffer pool %ld", long(small.error().code));
    auto large = PixelBufferPool::make(int(largeSize_.width), int(largeSize_.height), 3);
    if (large) largePool_ = *large;
    else fnLog().error("*** There was an error in creating the large pixel buffer pool %ld", long(large.error().code));
}

void FNEffectsView::setImageQueueDimensions(int width, int height) {
    int shortSide = std::min(width, height), longSide = std::max(width, height);
    bool small = shortSide == int(smallSize_.width) && longSide == int(smallSize_.height);
    Size direct = small ? smallSize_ : largeSize_;
    directQueue_.setSize(int(direct.width), int(direct.height));
    nineUpQueue_.setSize(int(largeSize_.width), int(largeSize_.height));
}

EffectFilter* FNEffectsView::filterAt(int cell) const {
    return cell >= 0 && cell < 9 ? filters_[std::size_t(cell)].get() : nullptr;
}

EffectFilter* FNEffectsView::currentFilter() const {
    for (std::size_t i = 0; i < 9; ++i)
        if (effect_ == effectNames()[i]) return filters_[i].get();
    return nullptr;
}

// Rendering

void FNEffectsView::renderViewWithInputBuffer(const SampleBuffer& sample) {
    auto buffer = sample.imageBuffer();
    if (!buffer || !isRenderableFrame(*buffer)) return;  // wrong format, odd stride or short: dropped unread
    if (!didSetQueueDimensions_) {
        setImageQueueDimensions(buffer->width(), buffer->height());
        didSetQueueDimensions_ = true;
    }
    if (animating_) copyAnimatedValues();
    bool grid = mode_.load() == kGridMode;
    if (!grid) {
        if (auto* f = currentFilter()) context_.render(*f, *buffer, directQueue_, mirrored_);
        if (forceRender9UpGrid_) {
            forceRender9UpGrid_ = false;
            grid = true;
        }
    }
    if (grid) {
        std::vector<const EffectFilter*> list;
        for (auto& f : filters_) list.push_back(f.get());
        context_.renderMosaic(list, *buffer, nineUpQueue_, mirrored_);
    }
    ++renderedFrames_;
    {
        std::lock_guard lock(stillMutex_);
        auto* f = currentFilter();
        stillFilter_ = f ? f->clone() : nullptr;
        stillMirrored_ = mirrored_;
    }
    setNeedsDisplay();
    if (didRenderBlock_) {
        auto block = std::move(didRenderBlock_);
        didRenderBlock_ = nullptr;
        block();
    }
}

std::shared_ptr<PixelBuffer> FNEffectsView::createRenderedPixelBufferWithBuffer(const PixelBuffer& buffer) {
    std::unique_ptr<EffectFilter> filter;
    bool mirrored = false;
    {
        std::lock_guard lock(stillMutex_);
        if (mode_.load() == kGridMode || !stillFilter_) return nullptr;
        filter = stillFilter_->clone();
        mirrored = stillMirrored_;
    }
    EffectsContext context(EffectsContext::Priority::Low);
    return context.renderToNewBuffer(*filter, buffer, mirrored);
}

void FNEffectsView::setMirrorFilterRendering(bool mirrored) {
    mirrored_ = mirrored;
    std::lock_guard lock(stillMutex_);
    stillMirrored_ = mirrored;
}

// Modes

void FNEffectsView::setCurrentMode(int mode) {
    if (mode == mode_.load()) return;
    mode_ = mode;
    if (auto defaults = UserDefaults::standardUserDefaults()) (void)defaults->setInteger(mode, "Current Effect Mode");
    if (mode == kSingleEffectMode) addSingleEffectGestures();
    else removeSingleEffectGestures();
    for (auto& cell : cellViews_)
        if (cell) cell->setHidden(mode != kGridMode);
    if (auto delegate = delegate_.lock()) delegate->effectsViewDidChangeMode(*this);
}

void FNEffectsView::setCurrentEffect(const std::string& name) {
    if (name == effect_) return;
    effect_ = name;
    {
        std::lock_guard lock(stillMutex_);
        auto* f = currentFilter();
        stillFilter_ = f ? f->clone() : nullptr;
    }
    if (auto defaults = UserDefaults::standardUserDefaults()) {
        (void)defaults->setObject(Value(name), "Current Effect");
        (void)defaults->synchronize();
    }
}

void FNEffectsView::toggleEffectsMode() {
    if (modeAnimation_ || didRenderBlock_) return;  // a change is under way
    if (mode_.load() == kGridMode) displayFullScreenMode();
    else displayGridViewMode();
}

void FNEffectsView::ignoreInteraction(bool ignore) { setUserInteractionEnabled(!ignore); }

void FNEffectsView::displayFullScreenMode() {
    if (selectedCell_ < 0 || !filterAt(selectedCell_)) {
        // Nothing chosen yet (the filter button before any tap): Normal.
        selectedCell_ = 4;
        for (int i = 0; i < 9; ++i)
            if (effect_ == effectNames()[std::size_t(i)] && filterAt(i)) selectedCell_ = i;
        setCurrentEffect(effectNames()[std::size_t(selectedCell_)]);
    }
    if (auto delegate = delegate_.lock()) delegate->effectsView(*this, kGridMode, kSingleEffectMode);
    ignoreInteraction(true);
    if (auto o = observer_.lock()) o->animationDidStart();
    labels_[std::size_t(selectedCell_)].opacity = 0;
    modeAnimation_ = ModeAnimation{true, RunLoop::main().now()};
    runAfter(kModeChangeDuration, [this] {
        modeAnimation_.reset();
        setCurrentMode(kSingleEffectMode);
        if (!fullScreenLayer_) directQueue_.flush();
        fullScreenLayer_ = true;
        ignoreInteraction(false);
        if (auto o = observer_.lock()) o->animationDidStop();
        setNeedsDisplay();
    });
    setNeedsDisplay();
}

void FNEffectsView::displayGridViewMode() {
    forceRender9UpGrid_ = true;
    didRenderBlock_ = [this] {
        setCurrentMode(kGridMode);
        ignoreInteraction(true);
        if (auto o = observer_.lock()) o->animationDidStart();
        fullScreenLayer_ = false;
        if (selectedCell_ >= 0) labels_[std::size_t(selectedCell_)].opacity = 1;
        modeAnimation_ = ModeAnimation{false, RunLoop::main().now()};
        runAfter(kModeChangeDuration, [this] {
            modeAnimation_.reset();
            directQueue_.flush();
            ignoreInteraction(false);
            if (auto o = observer_.lock()) o->animationDidStop();
            setNeedsDisplay();
        });
    };
}

void FNEffectsView::displayFullScreenEffect(const std::string& name) {
    int cell = -1;
    for (int i = 0; i < 9; ++i)
        if (name == effectNames()[std::size_t(i)] && filterAt(i)) cell = i;
    if (cell < 0) {  // an unknown or unmade name from the preferences: Normal
        cell = 4;
        setCurrentEffect(effectNames()[4]);
    }
    forceRender9UpGrid_ = true;
    selectedCell_ = cell;
    labels_[std::size_t(cell)].opacity = 0;
    directQueue_.flush();
    fullScreenLayer_ = true;
    addSingleEffectGestures();
    setCurrentMode(kSingleEffectMode);
}

void FNEffectsView::addSingleEffectGestures() {
    if (!pan_ || panInstalled_) return;
    addGestureRecognizer(pan_);
    panInstalled_ = true;
    doubleTap_->setEnabled(true);
}

void FNEffectsView::removeSingleEffectGestures() {
    if (!pan_) return;
    if (panInstalled_) removeGestureRecognizer(pan_.get());
    panInstalled_ = false;
    doubleTap_->setEnabled(false);
}

bool FNEffectsView::doubleTapIsEnabled() const { return doubleTap_ && doubleTap_->isEnabled(); }

void FNEffectsView::runAfter(double seconds, std::function<void()> completion) {
    std::erase_if(timers_, [](const TimerHandle& t) { return !t.isValid(); });
    timers_.push_back(RunLoop::main().after(seconds, std::move(completion)));
}

// Touches

int FNEffectsView::cellAt(Point p) const {
    for (int i = 0; i < 9; ++i)
        if (filterAt(i) && gridCellFrame(i, screenSize()).contains(p)) return i;
    return -1;
}

Size FNEffectsView::screenSize() const { return bounds().size; }

Size FNEffectsView::renderSize() const {
    Size v = bounds().size;
    Rect r = normalizedAspectFillContentsRect({3, 4}, v);
    double scale = ui::Screen::main().scale();
    return {std::round(v.width / r.width() * scale) / scale, std::round(v.height / r.height() * scale) / scale};
}

Point FNEffectsView::toRenderSpace(Point p) const {
    Size v = bounds().size, rs = renderSize();
    Rect r = normalizedAspectFillContentsRect({3, 4}, v);
    double scale = ui::Screen::main().scale();
    return {std::round((p.x + r.x() * rs.width) * scale) / scale, std::round((p.y + r.y() * rs.height) * scale) / scale};
}

void FNEffectsView::ppt_simulateEffectLayerTap(const std::string& filterName) {
    if (mode_.load() != kGridMode) return;
    for (int i = 0; i < 9; ++i)
        if (filterName == effectNames()[std::size_t(i)] && filterAt(i)) tapAt(gridCellFrame(i, screenSize()).center());
}

void FNEffectsView::tapAt(Point point, bool ended) {
    if (modeAnimation_ || didRenderBlock_) return;
    if (mode_.load() == kGridMode) {
        int cell = cellAt(point);
        if (cell < 0) return;
        selectedCell_ = cell;
        setCurrentEffect(effectNames()[std::size_t(cell)]);
        toggleEffectsMode();
        return;
    }
    auto* f = currentFilter();
    if (!f || !ended || !f->hasInput(kPointKey)) return;
    Point p = toRenderSpace(point);
    Size rs = renderSize();
    auto fresh = EffectFilter::make(f->name());
    if (!fresh) {
        f->handleTapGesture({p.x, p.y}, {rs.width, rs.height}, mirrored_);
        return;
    }
    for (const auto& key : f->inputKeys()) fresh->setValue(key, *f->value(key));
    fresh->handleTapGesture({p.x, p.y}, {rs.width, rs.height}, mirrored_);
    EffectPoint target = fresh->point(kPointKey);
    proxy_.takeValues(*f);
    animating_ = true;
    proxy_.addAnimation(kPointKey, f->point(kPointKey), target, kParameterAnimationDuration);
    runAfter(kParameterAnimationDuration, [this] {
        copyAnimatedValues();  // the end values: a frame may have taken a value short of them
        animating_ = false;
    });
    f->setValue(kPointKey, target);
    proxy_.setValue(kPointKey, target);
}

void FNEffectsView::panWith(const std::vector<Point>& touches, Point translation, ui::GestureState state) {
    auto* f = currentFilter();
    if (!f || !panInstalled_) return;
    Size rs = renderSize();
    std::array<EffectPoint, 2> locations{};
    for (std::size_t i = 0; i < 2 && i < touches.size(); ++i) {
        Point p = toRenderSpace(touches[i]);
        locations[i] = {p.x, p.y};
    }
    if (state != ui::GestureState::Began && state != ui::GestureState::Changed) return;
    f->handleGestureAtLocations(locations, int(touches.size()), {translation.x, translation.y}, {rs.width, rs.height},
                                state == ui::GestureState::Began, mirrored_);
}

void FNEffectsView::rotateBy(float rotation, ui::GestureState state) {
    if (auto* f = currentFilter()) f->handleRotateGesture(rotation, state == ui::GestureState::Began, mirrored_);
}

// Parameters

void FNEffectsView::resetFilterDefaultsHonorDeviceOrientation(EffectFilter& filter) const {
    filter.setDefaults();
    if (filter.hasInput(kOrientationKey)) filter.setValue(kOrientationKey, rotationAngle(orientation_, mirrored_));
}

void FNEffectsView::resetAllEffects() {
    for (auto& f : filters_)
        if (f) resetFilterDefaultsHonorDeviceOrientation(*f);
    ++resets_;
}

void FNEffectsView::resetCurrentEffect() {
    auto* f = currentFilter();
    if (!f || f->inputKeys().empty()) return;
    auto fresh = EffectFilter::make(f->name());
    if (!fresh) {
        resetFilterDefaultsHonorDeviceOrientation(*f);
        return;
    }
    resetFilterDefaultsHonorDeviceOrientation(*fresh);
    proxy_.takeValues(*f);
    animating_ = true;
    for (const auto& key : f->inputKeys())
        if (key != kOrientationKey) proxy_.addAnimation(key, *f->value(key), *fresh->value(key), kParameterAnimationDuration);
    runAfter(kParameterAnimationDuration, [this] {
        copyAnimatedValues();  // the end values: a frame may have taken a value short of them
        animating_ = false;
    });
    proxy_.takeValues(*fresh);
    resetFilterDefaultsHonorDeviceOrientation(*f);
}

void FNEffectsView::updateEffectsForCameraToggle() {
    for (auto& f : filters_)
        if (f && f->hasInput(kOrientationKey)) f->setValue(kOrientationKey, kPi - f->number(kOrientationKey));
}

void FNEffectsView::copyAnimatedValues() {
    bool grid = mode_.load() == kGridMode;
    auto copy = [&](EffectFilter& f) {
        for (const auto& key : f.inputKeys()) {
            if (grid && key != kOrientationKey) continue;
            if (auto v = proxy_.presentationValue(key)) f.setValue(key, *v);
        }
    };
    if (grid) {
        for (auto& f : filters_)
            if (f) copy(*f);
    } else if (auto* f = currentFilter()) {
        copy(*f);
    }
}

void FNEffectsView::rotateFilters(int o, double duration) {
    double b = rotationAngle(o, mirrored_);
    std::vector<EffectFilter*> animate;
    bool grid = mode_.load() == kGridMode;
    for (auto& f : filters_) {
        if (!f || !f->hasInput(kOrientationKey)) continue;
        if (grid || f.get() == currentFilter()) animate.push_back(f.get());
        else f->setValue(kOrientationKey, b);
    }
    if (duration == 0) {
        for (auto* f : animate) f->setValue(kOrientationKey, b);
        return;
    }
    for (auto* f : animate) {
        auto [from, to] = rotationPath(f->number(kOrientationKey), b, mirrored_);
        auto fresh = EffectFilter::make(f->name());
        if (!fresh) {
            f->setValue(kOrientationKey, double(to));
            return;
        }
        resetFilterDefaultsHonorDeviceOrientation(*fresh);
        for (const auto& key : f->inputKeys()) fresh->setValue(key, *f->value(key));
        fresh->setValue(kOrientationKey, double(to));
        proxy_.takeValues(*f);
        proxy_.setValue(kOrientationKey, double(from));
        animating_ = true;
        proxy_.addAnimation(kOrientationKey, double(from), double(to), duration);
        runAfter(duration, [this, f, to = double(to)] {
            f->setValue(kOrientationKey, to);
            animating_ = false;
        });
        proxy_.setValue(kOrientationKey, fresh->number(kOrientationKey));
    }
}

// Orientation of the labels. The toolkit turns the window itself: when the
// view's bounds are already landscape the layout follows the device, so the
// names read upright without a turn of their own.
int FNEffectsView::labelOrientation(int o) const {
    Size s = bounds().size;
    if (s.width > s.height && (o == 3 || o == 4)) return 1;
    return o;
}

void FNEffectsView::setOrientation(int o, double duration) {
    if (o == orientation_) return;
    rotateFilters(o, duration);
    Size s = bounds().size;
    Rect oldStrip = bottomSafeAreaInsetRect(labelOrientation(orientation_), 0, s);
    Rect newStrip = bottomSafeAreaInsetRect(labelOrientation(o), 0, s);
    double now = RunLoop::main().now();
    for (int i = 0; i < 9; ++i) {
        Rect cell = gridCellFrame(i, screenSize());
        auto& label = labels_[std::size_t(i)];
        label.from = labelTransform(cell, labelOrientation(orientation_), oldStrip);
        label.transform = labelTransform(cell, labelOrientation(o), newStrip);
        label.animationStart = now;
        label.animationDuration = duration;
    }
    orientation_ = o;
    if (duration > 0) runAfter(duration, [this] { setNeedsDisplay(); });
    setNeedsDisplay();
}

bool FNEffectsView::labelIsAnimating(int cell) const {
    const auto& l = labels_[std::size_t(cell)];
    return l.animationStart >= 0 && RunLoop::main().now() < l.animationStart + l.animationDuration;
}

void FNEffectsView::placeLabels() {
    Size s = bounds().size;
    int o = labelOrientation(orientation_);
    for (int i = 0; i < 9; ++i)
        labels_[std::size_t(i)].transform =
            labelTransform(gridCellFrame(i, screenSize()), o, bottomSafeAreaInsetRect(o, 0, s));
}

void FNEffectsView::layoutSubviews() {
    View::layoutSubviews();
    for (std::size_t i = 0; i < 9; ++i)
        if (cellViews_[i]) cellViews_[i]->setFrame(gridCellFrame(int(i), screenSize()));
    placeLabels();
}

// Camera switch

void FNEffectsView::disableUpdate() {
    if (++toggleAnimationCount_ == 1) snapshot_ = Snapshot{nineUpQueue_.latest(), directQueue_.latest()};
    setNeedsDisplay();
}

void FNEffectsView::flipAppearance(bool front) {
    if (!snapshot_) return;
    updateEffectsForCameraToggle();
    ++flips_;
    flipKey_ = "Flip Animation";
    switch (orientation_) {
    case 1: flipDirection_ = front ? "fromRight" : "fromLeft"; break;
    case 2: flipDirection_ = front ? "fromLeft" : "fromRight"; break;
    case 3: flipDirection_ = front ? "fromTop" : "fromBottom"; break;
    case 0:
    case 4: flipDirection_ = front ? "fromBottom" : "fromTop"; break;
    default: flipDirection_ = ""; break;
    }
    snapshot_->flipStart = RunLoop::main().now();
    snapshot_->front = front;
    if (auto o = observer_.lock()) o->animationDidStart();
    runAfter(kFlipDuration, [this] {
        if (auto o = observer_.lock()) o->animationDidStop();
        enableUpdate();
    });
    setNeedsDisplay();
}

void FNEffectsView::enableUpdate() {
    if (toggleAnimationCount_ < 1) return;
    if (--toggleAnimationCount_ == 0) snapshot_.reset();
    setNeedsDisplay();
}

// Drawing

void FNEffectsView::draw(QPainter& painter) {
    Rect b = bounds();
    double now = RunLoop::main().now();
    painter.fillRect(QRectF(0, 0, b.width(), b.height()), Qt::black);
    auto mosaicOf = [&](const std::shared_ptr<PixelBuffer>& mosaic, bool withLabels) {
        if (!mosaic) return;
        QImage image = imageOf(*mosaic);
        Rect r = normalizedAspectFillContentsRect(largeSize_, b.size);
        double t = modeAnimation_ ? easeInOut((now - modeAnimation_->start) / kModeChangeDuration) : 1;
        double toggleOpacity = !modeAnimation_ ? (mode_.load() == kGridMode ? 0 : 1)
                                               : (modeAnimation_->toSingle ? t : 1 - t);
        auto drawCell = [&](int i, Rect frame) {
            Rect c = cellContentsRect(i, r);
            QRectF source(c.x() * image.width(), c.y() * image.height(), c.width() * image.width(),
                          c.height() * image.height());
            painter.drawImage(frame.toQRectF(), image, source);
        };
        for (int i = 0; i < 9; ++i)
            if (i != selectedCell_ || (!modeAnimation_ && mode_.load() == kGridMode)) drawCell(i, gridCellFrame(i, screenSize()));
        if (toggleOpacity > 0) painter.fillRect(b.toQRectF(), QColor(0, 0, 0, int(255 * toggleOpacity)));
        if (selectedCell_ >= 0 && (modeAnimation_ || mode_.load() != kGridMode)) {
            Rect cell = gridCellFrame(selectedCell_, screenSize());
            Rect full = Rect(0, 0, b.width(), b.height());
            drawCell(selectedCell_, modeAnimation_ ? lerp(cell, full, modeAnimation_->toSingle ? t : 1 - t) : full);
        }
        if (!withLabels) return;
        QFont font = ui::Font::systemFont(24).toQFont();
        painter.setFont(font);
        for (int i = 0; i < 9; ++i) {
            const auto& label = labels_[std::size_t(i)];
            double opacity = label.opacity;
            if (modeAnimation_ && i == selectedCell_) {
                double e = now - modeAnimation_->start;
                opacity = modeAnimation_->toSingle ? std::max(0.0, 1 - e * 12) : std::clamp((e - 1.0 / 6) * 12, 0.0, 1.0);
            }
            LabelTransform tr = label.transform;
            if (label.animationStart >= 0 && now < label.animationStart + label.animationDuration) {
                double u = easeInOut((now - label.animationStart) / label.animationDuration);
                if (u < 0.5) tr = label.from;
                opacity *= std::abs(1 - 2 * u);
            }
            if (opacity <= 0 || (mode_.load() == kSingleEffectMode && !modeAnimation_)) continue;
            Rect cell = gridCellFrame(i, screenSize());
            QString text = QString::fromStdString(filterAt(i) ? filterAt(i)->displayName() : effectNames()[std::size_t(i)]);
            QFontMetricsF metrics(font);
            double w = metrics.horizontalAdvance(text), h = metrics.height() + 20;
            painter.save();
            painter.setOpacity(opacity);
            painter.translate(cell.midX() + tr.translation.x, cell.midY() + tr.translation.y);
            painter.rotate(tr.rotation * 180 / kPi);
            QRectF box(-w / 2, -h / 2 - 5, w, h);
            painter.setPen(QColor(0, 0, 0, 178));
            painter.drawText(box.translated(0, 3), Qt::AlignCenter, text);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, text);
            painter.restore();
        }
    };
    auto directOf = [&](const std::shared_ptr<PixelBuffer>& direct) {
        if (!direct) return false;
        QImage image = imageOf(*direct);
        Rect target = ui::aspectFillRect({double(image.width()), double(image.height())}, Rect(0, 0, b.width(), b.height()));
        painter.save();
        painter.setClipRect(QRectF(0, 0, b.width(), b.height()));
        painter.drawImage(target.toQRectF(), image);
        painter.restore();
        return true;
    };
    auto scene = [&](const std::shared_ptr<PixelBuffer>& mosaic, const std::shared_ptr<PixelBuffer>& direct) {
        bool single = mode_.load() == kSingleEffectMode && !modeAnimation_ && fullScreenLayer_;
        if (!single || !directOf(direct)) mosaicOf(mosaic, !single);
    };
    if (!snapshot_) {
        scene(nineUpQueue_.latest(), directQueue_.latest());
        return;
    }
    // Frozen: the last picture, darkened; during the flip it turns edge-on and fades.
    double progress = snapshot_->flipStart >= 0 ? std::clamp((now - snapshot_->flipStart) / kFlipDuration, 0.0, 1.0) : 0;
    if (progress > 0.5) scene(nineUpQueue_.latest(), directQueue_.latest());
    painter.save();
    double squeeze = std::abs(std::cos(progress * kPi));
    bool vertical = flipDirection_ == "fromTop" || flipDirection_ == "fromBottom";
    painter.translate(b.width() / 2, b.height() / 2);
    painter.scale(vertical ? 1 : squeeze, vertical ? squeeze : 1);
    painter.translate(-b.width() / 2, -b.height() / 2);
    painter.setOpacity(1 - progress);
    if (progress <= 0.5) {
        scene(snapshot_->mosaic, snapshot_->direct);
        painter.fillRect(b.toQRectF(), QColor(0, 0, 0, 128));
    }
    painter.restore();
}
