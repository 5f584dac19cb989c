#include "DVYUserAvatarViewWithPQAvatarView.h"

std::shared_ptr<DVYUserAvatarViewWithPQAvatarView> DVYUserAvatarViewWithPQAvatarView::make(vorn::ui::Rect frame) {
    auto view = std::make_shared<DVYUserAvatarViewWithPQAvatarView>(frame);
    view->addSubview(view->avatarViewController_->view());
    return view;
}

DVYUserAvatarViewWithPQAvatarView::DVYUserAvatarViewWithPQAvatarView(vorn::ui::Rect frame)
    : DVYUserAvatarView(frame), avatarViewController_(std::make_shared<vorn::contacts::ContactAvatarViewController>()) {
    avatarViewController_->view()->setFrame(vorn::ui::Rect(0, 0, frame.width(), frame.height()));
}

void DVYUserAvatarViewWithPQAvatarView::setImageViewAlpha(double alpha) {
    DVYUserAvatarView::setImageViewAlpha(alpha);
    avatarViewController_->view()->setAlpha(alpha);
}

void DVYUserAvatarViewWithPQAvatarView::layoutSubviews() {
    DVYUserAvatarView::layoutSubviews();
    avatarViewController_->view()->setFrame(bounds());
    avatarViewController_->view()->layoutSubviews();
}

// An empty list keeps the previous picture.
void DVYUserAvatarViewWithPQAvatarView::updateMonogram() {
    if (!contacts().empty()) avatarViewController_->setContacts(contacts());
}
