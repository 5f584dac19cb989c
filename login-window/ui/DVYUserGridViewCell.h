// One avatar of a user grid: the user's avatar on top, the best-fitting form
// of the name under it (or a spinner while that user signs in).
//
//   cell->setUserInfo(user);
//   cell->setContact(DVYContactCache::sharedInstance().contactForUser(*user, false));
//   cell->setClassID(42);                // name lookups of that class
//
// Names are chosen at layout; the avatar is drawn again when the contact's
// photo arrives. Main thread only.
#pragma once

#include "DVYContactImageObservation.h"
#include "DVYUserAvatarView.h"
#include "Lobby/LYUser.h"
#include "UI/ActivityIndicatorView.h"
#include "UI/CollectionView.h"
#include "UI/Label.h"

#include <functional>
#include <optional>

class DVYUserGridViewCell : public vorn::ui::CollectionViewCell {
public:
    explicit DVYUserGridViewCell(std::string reuseIdentifier = "DVYUserGridViewCell");

    const std::shared_ptr<LYUser>& userInfo() const { return user_; }
    void setUserInfo(std::shared_ptr<LYUser> user);
    const std::shared_ptr<vorn::contacts::Contact>& contact() const { return contact_; }
    void setContact(std::shared_ptr<vorn::contacts::Contact> contact);
    void setAvatarAlpha(double alpha);
    double avatarAlpha() const;
    std::optional<std::int64_t> classID() const { return classID_; }
    void setClassID(std::optional<std::int64_t> classID) { classID_ = classID; setNeedsLayout(); }
    bool enableEnglishLocaleNaming() const { return enableEnglishLocaleNaming_; }
    void setEnableEnglishLocaleNaming(bool enable) { enableEnglishLocaleNaming_ = enable; setNeedsLayout(); }

    void startProgressAnimation();
    void stopProgressAnimation();

    void layoutSubviews() override;
    void updateName();

    vorn::ui::Label& nameLabel() const { return *nameLabel_; }
    DVYUserAvatarView& avatarView() const { return *avatarView_; }
    vorn::ui::ActivityIndicatorView& spinner() const { return *spinner_; }
    // The locale whose identifier the English naming looks at (the process's first language).
    static void setLocaleIdentifierForTesting(std::optional<std::string> identifier);

private:
    bool fits(const std::string& text, const vorn::ui::Font& font) const;

    std::shared_ptr<vorn::ui::Label> nameLabel_;
    std::shared_ptr<DVYUserAvatarView> avatarView_;
    std::shared_ptr<LYUser> user_;
    std::shared_ptr<vorn::contacts::Contact> contact_;
    DVYContactImageObservation imageObservation_;
    bool enableEnglishLocaleNaming_ = false;
    std::optional<std::int64_t> classID_;
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
};
