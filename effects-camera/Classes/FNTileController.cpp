#include "FNTileController.h"

#include "Photos/ImageManager.h"
#include "Photos/UI/PhotosUIImages.h"

#include "UI/Application.h"
#include "UI/GestureRecognizer.h"
#include "UI/Screen.h"

#include "Foundation/NotificationCenter.h"

#include <cmath>

using namespace vorn;
using namespace vorn::ui;

namespace {

bool isPortrait(int orientation) { return orientation == 1 || orientation == 2; }

Rect integral(const Rect& r) {
    double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

FNTileController::FNTileController(std::shared_ptr<const PhotoAsset> photo) : photo_(std::move(photo)) {}

FNTileController::~FNTileController() {
    if (scrollView_) scrollView_->setDelegate({});
}

void FNTileController::loadView() {
    Rect screen = Screen::main().bounds();
    std::optional<Image> image;
    if (photo_) {
        int w = int(screen.width() * Screen::main().scale()), h = int(screen.height() * Screen::main().scale());
        auto mode = ImageManager::suggestedContentModeForSize(w, h);
        auto pixels = ImageManager::defaultManager()->imageForAsset(*photo_, w, h, mode);
        if (pixels && *pixels) image = PhotosUIImages::imageFromPixelBuffer(**pixels);
    }
    imageView_ = std::make_shared<ImageView>(image);
    imageView_->setContentMode(ContentMode::ScaleToFill);
    imageView_->setBackgroundColor(Color::black());
    Size size = imageSize();
    imageView_->setFrame(Rect(0, 0, size.width, size.height));
    scrollView_ = std::make_shared<ScrollView>(screen);
    scrollView_->setContentSize(size);
    scrollView_->setMaximumZoomScale(image ? kMaximumZoomScale : 1);
    scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    scrollView_->setBackgroundColor(Color::black());
    scrollView_->addSubview(imageView_);
    scrollView_->setDelegate(std::static_pointer_cast<FNTileController>(shared_from_this()));
    setView(scrollView_);
}

Size FNTileController::imageSize() const {
    if (!imageView_ || !imageView_->image()) return {0, 0};
    // The picture is the photo at screen resolution; in points it is as large as the photo.
    if (photo_ && photo_->pixelWidth() > 0 && photo_->pixelHeight() > 0)
        return {double(photo_->pixelWidth()) / Screen::main().scale(), double(photo_->pixelHeight()) / Screen::main().scale()};
    return imageView_->image()->size();
}

double FNTileController::zoomToFitScale() const {
    Size image = imageSize();
    if (!scrollView_ || image.width <= 0 || image.height <= 0) return 1;  // nothing to fit: 0/0 would follow
    Size bounds = scrollView_->frame().size;
    return std::min(bounds.width / image.width, bounds.height / image.height);
}

double FNTileController::rotatedZoomToFitScale() const {
    Size image = imageSize();
    if (!scrollView_ || image.width <= 0 || image.height <= 0) return 1;
    Size bounds = scrollView_->frame().size;
    return std::min(bounds.height / image.width, bounds.width / image.height);
}

bool FNTileController::testZoomScale(double scale) const {
    return scrollView_ && std::abs(scrollView_->zoomScale() - scale) < kZoomEpsilon;
}

void FNTileController::viewWillAppear(bool) {
    view();
    double fit = zoomToFitScale();
    scrollView_->setMinimumZoomScale(std::min(fit, 1.0));
    scrollView_->setZoomScale(fit, false);
    centerImage();
}

void FNTileController::willRotateToInterfaceOrientation(int orientation, int current) {
    if (current == 0) current = int(Application::shared().interfaceOrientation());
    if (!scrollView_) return;
    if (isPortrait(orientation) == isPortrait(current)) return;
    double rotated = rotatedZoomToFitScale();
    double minimum = std::min(rotated, 1.0);
    scrollView_->setMinimumZoomScale(minimum);
    if (testZoomScale(zoomToFitScale()))
        scrollView_->setZoomScale(rotated, true);
    else if (minimum > scrollView_->zoomScale())
        scrollView_->setZoomScale(minimum, true);
}

void FNTileController::toggleZoom(const GestureRecognizer* sender) {
    view();
    if (!testZoomScale(zoomToFitScale())) {
        scrollView_->setZoomScale(zoomToFitScale(), true);
        return;
    }
    if (!sender) {
        scrollView_->setZoomScale(kMaximumZoomScale, true);
        return;
    }
    // The tapped point keeps its place on screen while the zoom goes to the maximum.
    // The toolkit scales the image view's frame, so its own coordinates are divided back by the zoom.
    double zoom = scrollView_->zoomScale();
    Point q = sender->locationInView(imageView_.get());
    Point p{q.x / zoom, q.y / zoom};
    Size size = imageSize();
    Rect r(0, 0, size.width, size.height);
    r = integral(Rect(r.minX() - p.x, r.minY() - p.y, r.width(), r.height()));
    double k = zoom / kMaximumZoomScale;
    r = integral(Rect(r.minX() * k, r.minY() * k, r.width() * k, r.height() * k));
    r = integral(Rect(r.minX() + p.x, r.minY() + p.y, r.width(), r.height()));
    scrollView_->zoomToRect(r, true);
}

void FNTileController::zoomToFit() {
    view();
    scrollView_->setZoomScale(zoomToFitScale(), true);
    if (!scrollView_->isZoomAnimating() && !isAnimatingZoom_) runDidEndZoomingBlock();
}

void FNTileController::scrollViewWillBeginZooming(ScrollView& scroll, View*) {
    isAnimatingZoom_ = true;
    if (scroll.isZooming()) NotificationCenter::defaultCenter().post(FNTileWillBeginZoomingNotification, this);
}

void FNTileController::scrollViewDidEndZooming(ScrollView&, View*, double) {
    runDidEndZoomingBlock();
    isAnimatingZoom_ = false;
}

void FNTileController::runDidEndZoomingBlock() {
    if (auto block = std::exchange(didEndZoomingBlock_, nullptr)) block();
}

void FNTileController::centerImage() {
    if (!scrollView_ || !imageView_) return;
    // A photo smaller than the page lies in its middle.
    Size page = scrollView_->frame().size;
    Rect f = imageView_->frame();
    double x = f.width() < page.width ? (page.width - f.width()) / 2 : 0;
    double y = f.height() < page.height ? (page.height - f.height()) / 2 : 0;
    if (x != f.minX() || y != f.minY()) imageView_->setFrame(Rect(x, y, f.width(), f.height()));
}
