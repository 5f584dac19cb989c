// One page of the paged single-photo viewer: a zoomable scroll view around
// the photo, fitted to the screen when it comes on screen and across
// rotations; a double tap zooms in about the tapped point and out again; a
// pinch posts "FNTileWillBeginZoomingNotification" so the shelf can go.
//
//   auto page = std::make_shared<FNTileController>(asset);
//   page->setDidEndZoomingBlock([] { ... });   // runs once, when the next zoom ends
//   page->zoomToFit();
//
// Main thread only. A photo whose image cannot be loaded shows nothing at fit
// scale 1 with zoom off.
#pragma once

#include "Photos/PhotoAsset.h"

#include "UI/ImageView.h"
#include "UI/ScrollView.h"
#include "UI/ViewController.h"

#include <functional>
#include <memory>
#include <optional>

namespace vorn::ui {
class GestureRecognizer;
}

inline constexpr const char* FNTileWillBeginZoomingNotification = "FNTileWillBeginZoomingNotification";

class FNTileController : public vorn::ui::ViewController, public vorn::ui::ScrollViewDelegate {
public:
    static constexpr double kMaximumZoomScale = 3;
    static constexpr double kZoomEpsilon = 1.0 / 8388608.0;  // 2^-23, the single-precision epsilon

    explicit FNTileController(std::shared_ptr<const vorn::PhotoAsset> photo);
    ~FNTileController() override;

    const std::shared_ptr<const vorn::PhotoAsset>& photo() const { return photo_; }
    const std::shared_ptr<vorn::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<vorn::ui::ScrollView>& scrollView() const { return scrollView_; }

    double zoomToFitScale() const;
    double rotatedZoomToFitScale() const;
    bool testZoomScale(double scale) const;  // whether the current zoom equals it
    bool isAnimatingZoom() const { return isAnimatingZoom_; }

    // sender: the double tap (its location counts), or none.
    void toggleZoom(const vorn::ui::GestureRecognizer* sender);
    void zoomToFit();
    void setDidEndZoomingBlock(std::function<void()> block) { didEndZoomingBlock_ = std::move(block); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // current: the status-bar orientation before the turn (0: ask the application).
    void willRotateToInterfaceOrientation(int orientation, int current = 0);

    std::shared_ptr<vorn::ui::View> viewForZoomingInScrollView(vorn::ui::ScrollView&) override { return imageView_; }
    void scrollViewWillBeginZooming(vorn::ui::ScrollView&, vorn::ui::View*) override;
    void scrollViewDidEndZooming(vorn::ui::ScrollView&, vorn::ui::View*, double scale) override;
    void scrollViewDidScroll(vorn::ui::ScrollView&) override { centerImage(); }

private:
    vorn::ui::Size imageSize() const;
    void centerImage();
    void runDidEndZoomingBlock();

    std::shared_ptr<const vorn::PhotoAsset> photo_;
    std::shared_ptr<vorn::ui::ScrollView> scrollView_;
    std::shared_ptr<vorn::ui::ImageView> imageView_;
    std::function<void()> didEndZoomingBlock_;
    bool isAnimatingZoom_ = false;
};
