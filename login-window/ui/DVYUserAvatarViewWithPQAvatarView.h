// The avatar of CJK locales: the contacts avatar view draws the contacts.
// Main thread.
#pragma once

#include "Contacts/ContactAvatarViewController.h"
#include "DVYUserAvatarView.h"

class DVYUserAvatarViewWithPQAvatarView final : public DVYUserAvatarView {
public:
    static std::shared_ptr<DVYUserAvatarViewWithPQAvatarView> make(vorn::ui::Rect frame);
    explicit DVYUserAvatarViewWithPQAvatarView(vorn::ui::Rect frame);

    const std::shared_ptr<vorn::contacts::ContactAvatarViewController>& avatarViewController() const { return avatarViewController_; }
    void setImageViewAlpha(double alpha) override;
    void layoutSubviews() override;
    void updateMonogram() override;

private:
    std::shared_ptr<vorn::contacts::ContactAvatarViewController> avatarViewController_;
};
