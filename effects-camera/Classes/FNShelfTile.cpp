#include "FNShelfTile.h"

#include "FNLog.h"
#include "FNResources.h"

#include "Photos/ImageManager.h"
#include "Photos/UI/PhotosUIImages.h"

#include "UI/Animation.h"

#include <algorithm>

using namespace vorn;
using namespace vorn::ui;

namespace {

constexpr double kReviewBorder = 4;
constexpr Size kBadgeOffset{7, 7};

FNKeyframeTrack slideTrack() {
    // (seconds since the print began, offset): lands at 2.33 s, bounces 10 pt, then 3 pt.
    static constexpr std::pair<double, double> points[] = {{1.0, 0},    {1.42, 34},  {2.23, 67},  {2.33, 114},
                                                           {2.4, 104},  {2.47, 114}, {2.53, 111}, {2.57, 114}};
    FNKeyframeTrack track{1.0, 1.57, {}, {}};
    for (auto [seconds, offset] : points) {
        track.keyTimes.push_back((seconds - 1) / 1.57);
        track.values.push_back(offset - 114);
    }
    return track;
}

}  // namespace

double FNKeyframeTrack::valueAt(double t) const {
    if (values.empty()) return 0;
    double k = duration > 0 ? (t - beginTime) / duration : 1;
    if (k <= keyTimes.front()) return values.front();
    for (std::size_t i = 1; i < keyTimes.size(); ++i) {
        if (k > keyTimes[i]) continue;
        double span = keyTimes[i] - keyTimes[i - 1];
        double f = span > 0 ? (k - keyTimes[i - 1]) / span : 1;
        return values[i - 1] + (values[i] - values[i - 1]) * f;
    }
    return values.back();
}

Point FNShelfTile::centerForIndex(std::size_t index, bool portrait) {
    double s = tileSide(portrait);
    return {s / 2 + kGap + (s + kGap) * double(index), portrait ? 60.0 : 52.0};
}

Size FNShelfTile::contentSizeForCount(std::size_t count, bool portrait) {
    if (count == 0) return {0, 0};
    return {(tileSide(portrait) + kGap) * double(count) + kGap, portrait ? 120.0 : 104.0};
}

double FNShelfTile::leftContentInset(double shelfWidth, double contentWidth) { return std::max(0.0, shelfWidth - contentWidth); }

const FNKeyframeTrack& FNShelfTile::printerSlotTrack() {
    static const FNKeyframeTrack track{0.66, 2.11, {0, 0.25, 0.75, 1}, {0, 1, 1, 0}};
    return track;
}

const FNKeyframeTrack& FNShelfTile::printSlideTrack() {
    static const FNKeyframeTrack track = slideTrack();
    return track;
}

const FNKeyframeTrack& FNShelfTile::slotShadowTrack() {
    static const FNKeyframeTrack track{1.17, 1.4, {0, 0.5, 1}, {0, 1, 0}};
    return track;
}

std::optional<Image> FNShelfTile::selectionBadgeImage() { return PhotosUIImages::imageNamed("BlueCheckSelected.png"); }

FNShelfTile::FNShelfTile(Rect frame) : Control(frame) {
    imageView_ = std::make_shared<ImageView>(std::nullopt, bounds());
    imageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    imageView_->setContentMode(ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(Color::black());
    imageView_->setBorder(0, Color::systemBlue());
    imageView_->setUserInteractionEnabled(false);
    addSubview(imageView_);
    setAccessibilityIdentifier("Shelf Tile");
}

FNShelfTile::~FNShelfTile() { printTimer_.cancel(); }

void FNShelfTile::setIconFromAsset(const std::shared_ptr<const PhotoAsset>& asset, double maxIconSizeInPixels) {
    std::optional<Image> icon;
    if (asset && asset->inFlightImage()) {
        icon = PhotosUIImages::imageFromPixelBuffer(*asset->inFlightImage());
    } else if (asset) {
        int side = std::max(1, int(maxIconSizeInPixels));
        auto image = ImageManager::defaultManager()->imageForAsset(*asset, side, side, ImageContentMode::AspectFill);
        if (image && *image) icon = PhotosUIImages::imageFromPixelBuffer(**image);
    }
    imageView_->setImage(icon);  // the manager's images are upright already
}

void FNShelfTile::setCenter(Point center) {
    if (printingView_)
        printingView_->setCenter(center);
    else
        View::setCenter(center);
}

Point FNShelfTile::center() const { return printingView_ ? printingView_->center() : View::center(); }

void FNShelfTile::setReviewed(bool reviewed) {
    if (reviewed == reviewed_) return;
    reviewed_ = reviewed;
    imageView_->setBorder(reviewed ? kReviewBorder : 0, Color::systemBlue());
}

void FNShelfTile::setSelected(bool selected) {
    if (selected == isSelected()) return;
    Control::setSelected(selected);
    setIcon(std::nullopt, 2, {});
    if (selected) setIcon(selectionBadgeImage(), 2, kBadgeOffset);
}

void FNShelfTile::setShowsBadge(bool shows) {
    showsBadge_ = shows;
    if (auto corner = cornerViews_[3]) corner->setHidden(!shows);
}

void FNShelfTile::setShowsShadow(bool shows) {
    // The toolkit draws no layer shadows; the flag is kept for the stack's tiles.
    showsShadow_ = shows;
}

void FNShelfTile::setSmallSize(bool small) {
    if (small == smallSize_) return;
    smallSize_ = small;
    if (printingView_) layoutPrinting();
}

void FNShelfTile::setIcon(std::optional<Image> image, int corner, Size offset) {
    if (corner < 0 || corner > 3) return;
    auto& view = cornerViews_[std::size_t(corner)];
    if (!image) {
        if (view) view->removeFromSuperview();
        view.reset();
        return;
    }
    if (view) {
        view->setImage(image);
        return;
    }
    bool wereEnabled = Animator::areAnimationsEnabled();
    Animator::setAnimationsEnabled(false);
    view = std::make_shared<ImageView>(image);
    view->sizeToFit();
    Rect b = bounds();
    Rect area(b.minX() + offset.width, b.minY() + offset.height, b.width() - 2 * offset.width, b.height() - 2 * offset.height);
    Size size = view->frame().size;
    bool right = corner == 1 || corner == 3, bottom = corner == 2 || corner == 3;
    // The anchor sits on the corner of the inset bounds.
    view->setFrame(Rect(right ? area.maxX() - size.width : area.minX(), bottom ? area.maxY() - size.height : area.minY(),
                        size.width, size.height));
    view->setAutoresizingMask((right ? AutoresizingFlexibleLeftMargin : AutoresizingFlexibleRightMargin) |
                              (bottom ? AutoresizingFlexibleTopMargin : AutoresizingFlexibleBottomMargin));
    view->setUserInteractionEnabled(false);
    if (corner == 3) view->setHidden(!showsBadge_);
    addSubview(view);
    Animator::setAnimationsEnabled(wereEnabled);
}

std::shared_ptr<ImageView> FNShelfTile::iconInCorner(int corner) const {
    return corner < 0 || corner > 3 ? nullptr : cornerViews_[std::size_t(corner)];
}

int FNShelfTile::cornerAtPoint(Point point) const {
    for (int corner = 0; corner < 4; ++corner)
        if (auto& view = cornerViews_[std::size_t(corner)]; view && view->frame().contains(point)) return corner;
    return -1;
}

// --- touches on corner icons ----------------------------------------------------

void FNShelfTile::touchesBegan(const std::vector<Touch>& touches) {
    trackedCorner_ = -1;
    if (!touches.empty()) {
        Point local = touches.front().locationInWindow;
        Rect inWindow = frameInWindow();
        int corner = cornerAtPoint({local.x - inWindow.minX(), local.y - inWindow.minY()});
        if (corner >= 0 && hasActionsForControlEvent(cornerTouchEvent(corner))) {
            trackedCorner_ = corner;
            sendActions(cornerTouchEvent(corner));
            return;
        }
    }
    Control::touchesBegan(touches);
}

void FNShelfTile::touchesMoved(const std::vector<Touch>& touches) {
    if (trackedCorner_ >= 0) return;
    Control::touchesMoved(touches);
}

void FNShelfTile::touchesEnded(const std::vector<Touch>& touches) {
    if (trackedCorner_ >= 0) {
        // A touch that ends on its corner icon raises that corner's end events, not a touch-up.
        int corner = std::exchange(trackedCorner_, -1);
        sendActions(cornerEndEvents(corner));
        return;
    }
    Control::touchesEnded(touches);
}

void FNShelfTile::touchesCancelled(const std::vector<Touch>& touches) {
    if (std::exchange(trackedCorner_, -1) >= 0) return;
    Control::touchesCancelled(touches);
}

// --- the print animation --------------------------------------------------------

void FNShelfTile::animatePrinting(std::weak_ptr<FNShelfTilePrintDelegate> delegate) {
    printDelegate_ = std::move(delegate);
    if (!printing_ && !printingView_) preparePrinting();
    if (!printingView_) return;  // a tile outside any view cannot print
    layoutPrinting();
    printBegan_ = RunLoop::main().now();
    slotStarted_ = false;
    stepPrinting();
    std::weak_ptr<View> weak = weak_from_this();
    printTimer_.cancel();
    printTimer_ = RunLoop::main().every(1.0 / 60.0, [weak] {
        if (auto self = std::static_pointer_cast<FNShelfTile>(weak.lock())) self->stepPrinting();
    });
}

void FNShelfTile::preparePrinting() {
    auto superview = this->superview();
    if (!superview) return;
    auto self = shared_from_this();
    printingView_ = std::make_shared<View>(frame());
    printingView_->setClipsToBounds(true);
    printingView_->setUserInteractionEnabled(true);
    superview->insertSubviewAbove(printingView_, this);
    removeFromSuperview();
    printingView_->addSubview(self);
    slotLayer_ = std::make_shared<ImageView>();
    shadowLayer_ = std::make_shared<ImageView>();
    shadowLayer_->setContentMode(ContentMode::ScaleToFill);
    for (auto& layer : {slotLayer_, shadowLayer_}) {
        layer->setAlpha(0);
        layer->setUserInteractionEnabled(false);
        printingView_->addSubview(layer);
    }
}

void FNShelfTile::layoutPrinting() {
    if (!printingView_) return;
    Size area = smallSize_ ? Size{110, 108} : Size{120, 118};
    const char* slot = smallSize_ ? "FNStripSlot-Landscape.png" : "FNStripSlot-Portrait.png";
    const char* shadow = smallSize_ ? "FNStripSlotShadow-Landscape.png" : "FNStripSlotShadow-Portrait.png";
    Point c = printingView_->center();
    printingView_->setFrame(Rect(c.x - area.width / 2, c.y - area.height / 2, area.width, area.height));
    placeInPrintingView({area.width / 2, area.height / 2});
    for (auto& [layer, name] : {std::pair{slotLayer_, slot}, std::pair{shadowLayer_, shadow}}) {
        auto image = Image::fromFile(FNResources::path(name));
        layer->setImage(image ? std::optional<Image>(*image) : std::nullopt);
        layer->setFrame(Rect(0, 0, area.width, area.height));
    }
}

void FNShelfTile::placeInPrintingView(Point areaCenter) {
    Size size = frame().size;
    View::setFrame(Rect(areaCenter.x - size.width / 2, areaCenter.y - size.height / 2 + slide_, size.width, size.height));
}

void FNShelfTile::stepPrinting() {
    if (!printingView_) return;
    double t = RunLoop::main().now() - printBegan_;
    if (!slotStarted_ && t >= printerSlotTrack().beginTime) {
        slotStarted_ = true;
        printAnimationDidStart();
    }
    slotLayer_->setAlpha(printerSlotTrack().valueAt(t));
    shadowLayer_->setAlpha(slotShadowTrack().valueAt(t));
    slide_ = printSlideTrack().valueAt(t);
    Rect area = printingView_->bounds();
    placeInPrintingView({area.width() / 2, area.height() / 2});
    if (t >= printerSlotTrack().beginTime + printerSlotTrack().duration) printAnimationDidStop();
}

void FNShelfTile::printAnimationDidStart() { printing_ = true; }

void FNShelfTile::printAnimationDidStop() {
    printTimer_.cancel();
    printing_ = false;
    slide_ = 0;
    auto printing = std::exchange(printingView_, nullptr);
    auto self = shared_from_this();
    Point c = printing->center();
    Size size = frame().size;
    removeFromSuperview();
    if (auto superview = printing->superview()) {
        auto& subviews = superview->subviews();
        auto at = std::find(subviews.begin(), subviews.end(), printing);
        superview->insertSubview(self, std::size_t(at - subviews.begin()));
    }
    View::setFrame(Rect(c.x - size.width / 2, c.y - size.height / 2, size.width, size.height));
    printing->removeFromSuperview();
    slotLayer_.reset();
    shadowLayer_.reset();
    if (auto delegate = printDelegate_.lock()) delegate->tileDidFinishPrintAnimation(*this);
}
