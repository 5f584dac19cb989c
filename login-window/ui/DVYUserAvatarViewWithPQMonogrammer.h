// The avatar of the other locales: monograms rendered on a background
// queue and kept in DVYImageCache per contact and diameter; a cached image
// shows at once, else the silhouette until the rendering arrives. Only the
// rendering of the latest contacts is shown: a reused view never shows the
// late picture of the contacts it showed before.
// Main thread; renderings keep the view alive until they end.
#pragma once

#include "DVYUserAvatarView.h"
#include "Foundation/OperationQueue.h"
#include "UI/ImageView.h"

class DVYUserAvatarViewWithPQMonogrammer final : public DVYUserAvatarView {
public:
    static std::shared_ptr<DVYUserAvatarViewWithPQMonogrammer> make(vorn::ui::Rect frame);
    explicit DVYUserAvatarViewWithPQMonogrammer(vorn::ui::Rect frame);

    const std::shared_ptr<vorn::ui::ImageView>& imageView() const { return imageView_; }
    vorn::OperationQueue& operationQueue() { return mOperationQueue_; }
    void setImageViewAlpha(double alpha) override;
    void layoutSubviews() override;
    // A rendering that has a pixel of no red, green, blue or alpha at (d / 2, 20) is drawn again.
    static bool isDistortedImage(const vorn::ui::Image& image, double diameter);

protected:
    void updateMonogram() override;

private:
    void showRendering(std::uint64_t generation, const vorn::ui::Image& image);

    std::shared_ptr<vorn::ui::ImageView> imageView_;
    vorn::OperationQueue mOperationQueue_;
    std::uint64_t generation_ = 0;  // counts the drawings asked for
};
