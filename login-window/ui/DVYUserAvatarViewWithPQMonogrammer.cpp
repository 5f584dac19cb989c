#include "DVYUserAvatarViewWithPQMonogrammer.h"

#include "DVYImageCache.h"
#include "DVYImageManipulation.h"
#include "DVYLog.h"
#include "DVYMonogrammerSupport.h"
#include "DVYStyle.h"
#include "Foundation/DispatchQueue.h"

using vorn::ui::Image;

std::shared_ptr<DVYUserAvatarViewWithPQMonogrammer> DVYUserAvatarViewWithPQMonogrammer::make(vorn::ui::Rect frame) {
    auto view = std::make_shared<DVYUserAvatarViewWithPQMonogrammer>(frame);
    view->addSubview(view->imageView_);
    return view;
}

DVYUserAvatarViewWithPQMonogrammer::DVYUserAvatarViewWithPQMonogrammer(vorn::ui::Rect frame)
    : DVYUserAvatarView(frame), imageView_(std::make_shared<vorn::ui::ImageView>()), mOperationQueue_("DVYUserAvatarView") {}

void DVYUserAvatarViewWithPQMonogrammer::setImageViewAlpha(double alpha) {
    DVYUserAvatarView::setImageViewAlpha(alpha);
    imageView_->setAlpha(alpha);
}

void DVYUserAvatarViewWithPQMonogrammer::layoutSubviews() {
    DVYUserAvatarView::layoutSubviews();
    const double d = monogramDiameter();
    imageView_->setFrame(vorn::ui::Rect((bounds().width() - d) / 2, (bounds().height() - d) / 2, d, d));
    imageView_->layoutSubviews();
}

bool DVYUserAvatarViewWithPQMonogrammer::isDistortedImage(const Image& image, double diameter) {
    auto colour = DVYColorAtPixel(image, {diameter / 2, 20});
    if (!colour) return false;
    const auto c = colour->resolved(vorn::ui::UserInterfaceStyle::Light);
    return c.r == 0 || c.g == 0 || c.b == 0 || c.a == 0;
}

void DVYUserAvatarViewWithPQMonogrammer::updateMonogram() {
    const double d = monogramDiameter();
    const std::uint64_t generation = ++generation_;  // any rendering still under way is out of date
    if (contacts().empty() || !(d > 0)) return;
    auto renderer = DVYMonogrammerSupport::monogramWithStyle(int(DVYStyle::sharedStyle().avatarStyle()), d);
    if (!renderer) return;
    // Kept until the rendering ends.
    auto self = std::static_pointer_cast<DVYUserAvatarViewWithPQMonogrammer>(View::shared_from_this());
    if (contacts().size() == 1) {
        auto contact = contacts().front();
        if (auto cached = DVYImageCache::sharedInstance().imageForContact(contact, d)) {
            imageView_->setImage(*cached);
        } else {
            imageView_->setImage(renderer->silhouetteMonogram());
            mOperationQueue_.addOperation([self, renderer = *renderer, contact = contact->copy(), original = contact, d, generation] {
                bool isContactImage = false;
                Image image = renderer.monogramForContact(*contact, isContactImage);
                if (image.isNull()) return;
                if (isDistortedImage(image, d)) {
                    DVYLog(DVYLogCategory::UIBehavior)
                        .notice("PQMonogrammer monogramForContact: returned a distorted monogram with diameter: %lf. Drawing another monogram...", d);
                    image = renderer.monogramForContact(*contact, isContactImage);
                }
                DVYImageCache::sharedInstance().cacheImage(image, original, d, isContactImage ? 0 : 1);
                vorn::DispatchQueue::main().async([self, image, generation] { self->showRendering(generation, image); });
            });
        }
    } else {
        std::vector<std::shared_ptr<vorn::contacts::Contact>> snapshot;
        for (const auto& c : contacts()) snapshot.push_back(c->copy());
        mOperationQueue_.addOperation([self, renderer = *renderer, snapshot, generation] {
            Image image = renderer.monogramForContacts(snapshot);
            vorn::DispatchQueue::main().async([self, image, generation] { self->showRendering(generation, image); });
        });
    }
    setNeedsLayout();
}

void DVYUserAvatarViewWithPQMonogrammer::showRendering(std::uint64_t generation, const Image& image) {
    if (generation != generation_) return;  // asked for other contacts since
    imageView_->setImage(image);
    setNeedsLayout();
}
