// A recent-user row of the class roster table: the user's avatar, the
// longest form of the name that fits, and a spinner while that user signs
// in, with its own thin separator.
//
//   cell->setUserInfo(user);
//   cell->setContact(DVYContactCache::sharedInstance().contactForUser(*user, false));
//
// The name is chosen at layout; the avatar is drawn again when the
// contact's photo arrives. Main thread only.
#pragma once

#include "DVYContactImageObservation.h"
#include "DVYUserAvatarView.h"
#include "Lobby/LYUser.h"
#include "UI/ActivityIndicatorView.h"
#include "UI/TableViewCell.h"

class DVYUserTableViewCell : public vorn::ui::TableViewCell {
public:
    DVYUserTableViewCell(vorn::ui::TableViewCellStyle style = vorn::ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = "DVYUserTableViewCell");

    const std::shared_ptr<LYUser>& userInfo() const { return user_; }
    void setUserInfo(std::shared_ptr<LYUser> user);
    const std::shared_ptr<vorn::contacts::Contact>& contact() const { return contact_; }
    void setContact(std::shared_ptr<vorn::contacts::Contact> contact);
    bool isSeparatorViewHidden() const { return isSeparatorViewHidden_; }
    void setSeparatorViewHidden(bool hidden);
    void startProgressAnimation() { spinner_->startAnimating(); spinner_->setHidden(false); }
    void stopProgressAnimation() { spinner_->stopAnimating(); spinner_->setHidden(true); }
    vorn::ui::ActivityIndicatorView& spinner() const { return *spinner_; }
    DVYUserAvatarView& avatarView() const { return *avatarView_; }

    void layoutSubviews() override;
    void updateName();
    void updateImage();

private:
    std::shared_ptr<LYUser> user_;
    std::shared_ptr<vorn::contacts::Contact> contact_;
    DVYContactImageObservation imageObservation_;
    std::shared_ptr<vorn::ui::View> separatorView_;
    std::shared_ptr<DVYUserAvatarView> avatarView_;
    bool isSeparatorViewHidden_ = true;
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
};
