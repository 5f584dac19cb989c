// One thumbnail of the photo shelf: a control showing a photo, a blue border
// while it is the photo being reviewed, icons in its four corners (the check
// badge of a selected photo in corner 2) and the print animation that slides a
// new photo out of a printer slot. The row geometry of the shelf is here too.
//
//   auto tile = std::make_shared<FNShelfTile>(Rect(0, 0, 116, 116));
//   tile->setIconFromAsset(asset, 116);
//   tile->setUUID(asset->uuid());
//   tile->setCenter(FNShelfTile::centerForIndex(i, portrait));
//   tile->animatePrinting(weakDelegate);   // 2.77 s, on the run loop's clock
//
// Main thread only. While printing the tile lives inside a clipping printing
// view; center()/setCenter() then act on that view.
#pragma once

#include "Photos/PhotoAsset.h"

#include "UI/Control.h"
#include "UI/Image.h"
#include "UI/ImageView.h"

#include "Foundation/RunLoop.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FNShelfTile;

class FNShelfTilePrintDelegate {
public:
    virtual ~FNShelfTilePrintDelegate() = default;
    virtual void tileDidFinishPrintAnimation(FNShelfTile& tile) = 0;
};

// A keyframe animation of one value: key times (0...1 of the duration) and
// values, linear in between; before its start it holds the first value.
struct FNKeyframeTrack {
    double beginTime = 0;  // seconds after the animation block began
    double duration = 0;
    std::vector<double> keyTimes;
    std::vector<double> values;
    double valueAt(double secondsSinceBlockBegan) const;
};

class FNShelfTile : public vorn::ui::Control {
public:
    // Row geometry.
    static constexpr double kPortraitSide = 116, kLandscapeSide = 100, kGap = 2;
    static double tileSide(bool portrait) { return portrait ? kPortraitSide : kLandscapeSide; }
    static vorn::ui::Point centerForIndex(std::size_t index, bool portrait);
    static vorn::ui::Size contentSizeForCount(std::size_t count, bool portrait);
    static double leftContentInset(double shelfWidth, double contentWidth);

    // The print animation: 2.77 s holding the slot, the slide and the shadow.
    static constexpr double kPrintDuration = 2.77;
    static const FNKeyframeTrack& printerSlotTrack();
    static const FNKeyframeTrack& printSlideTrack();  // "transform.translation.y", shared by every tile
    static const FNKeyframeTrack& slotShadowTrack();

    static std::optional<vorn::ui::Image> selectionBadgeImage();

    explicit FNShelfTile(vorn::ui::Rect frame = {});
    ~FNShelfTile() override;

    const std::string& uuid() const { return uuid_; }
    void setUUID(std::string uuid) { uuid_ = std::move(uuid); }
    std::optional<vorn::ui::Image> icon() const { return imageView_->image(); }
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override { return imageView_->sizeThatFits(size); }
    const std::shared_ptr<vorn::ui::ImageView>& imageView() const { return imageView_; }
    // The photo's in-flight image while it is being saved, else its image at that size; none when unreadable.
    void setIconFromAsset(const std::shared_ptr<const vorn::PhotoAsset>& asset, double maxIconSizeInPixels);

    void setCenter(vorn::ui::Point center);
    vorn::ui::Point center() const;

    bool isReviewed() const { return reviewed_; }
    void setReviewed(bool reviewed);
    void setSelected(bool selected) override;
    bool showsBadge() const { return showsBadge_; }
    void setShowsBadge(bool shows);
    bool showsShadow() const { return showsShadow_; }
    void setShowsShadow(bool shows);
    bool isSmallSize() const { return smallSize_; }
    void setSmallSize(bool small);

    void setIcon(std::optional<vorn::ui::Image> image, int corner, vorn::ui::Size offset);
    std::shared_ptr<vorn::ui::ImageView> iconInCorner(int corner) const;
    int cornerAtPoint(vorn::ui::Point point) const;  // -1: none
    // The application-reserved event a touch on corner c raises, and the mask its end raises.
    static std::uint32_t cornerTouchEvent(int corner) { return 0x01000000u << corner; }
    static std::uint32_t cornerEndEvents(int corner) { return (0x0F000000u | vorn::ui::ControlEvent::TouchDown) << corner; }
    bool hasActionsForControlEvent(std::uint32_t mask) const { return (allControlEvents() & mask) != 0; }

    void animatePrinting(std::weak_ptr<FNShelfTilePrintDelegate> delegate);
    bool isPrinting() const { return printing_; }
    // The print animation's views while it runs (tests and snapshots).
    const std::shared_ptr<vorn::ui::View>& printingView() const { return printingView_; }
    const std::shared_ptr<vorn::ui::ImageView>& printerSlotLayer() const { return slotLayer_; }
    const std::shared_ptr<vorn::ui::ImageView>& slotShadowLayer() const { return shadowLayer_; }
    double slideOffset() const { return slide_; }  // the translation the slide shows now

    void touchesBegan(const std::vector<vorn::ui::Touch>& touches) override;
    void touchesMoved(const std::vector<vorn::ui::Touch>& touches) override;
    void touchesEnded(const std::vector<vorn::ui::Touch>& touches) override;
    void touchesCancelled(const std::vector<vorn::ui::Touch>& touches) override;

private:
    void preparePrinting();
    void layoutPrinting();
    void stepPrinting();
    void printAnimationDidStart();
    void printAnimationDidStop();
    void placeInPrintingView(vorn::ui::Point areaCenter);

    std::string uuid_;
    std::shared_ptr<vorn::ui::ImageView> imageView_;
    std::array<std::shared_ptr<vorn::ui::ImageView>, 4> cornerViews_;
    std::shared_ptr<vorn::ui::View> printingView_;
    std::shared_ptr<vorn::ui::ImageView> slotLayer_;
    std::shared_ptr<vorn::ui::ImageView> shadowLayer_;
    std::weak_ptr<FNShelfTilePrintDelegate> printDelegate_;
    bool smallSize_ = false, showsBadge_ = true, showsShadow_ = false, reviewed_ = false, printing_ = false;
    int trackedCorner_ = -1;
    double slide_ = 0;
    double printBegan_ = 0;
    bool slotStarted_ = false;
    vorn::TimerHandle printTimer_;
};
