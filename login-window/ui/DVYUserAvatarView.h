// A round avatar of one user (photo, initials or silhouette) or of several
// (a group). Which kind draws follows the locale: the contacts avatar view
// for Chinese, Japanese and Korean locales, the login window's own cached
// monograms for the others.
//
//   auto avatar = DVYUserAvatarView::avatarViewWithFrame(Rect(0, 0, 76, 76));
//   avatar->setContacts({DVYContactCache::sharedInstance().contactForUser(*user, false)});
//
// Main thread.
#pragma once

#include "Contacts/Contact.h"
#include "UI/View.h"

#include <memory>
#include <string>
#include <vector>

class DVYUserAvatarView : public vorn::ui::View {
public:
    // Style 1 for a CJK locale (the current one), else 0.
    static std::shared_ptr<DVYUserAvatarView> avatarViewWithFrame(vorn::ui::Rect frame);
    // 0 the monogrammer kind, 1 the contacts-avatar kind; nothing for another style.
    static std::shared_ptr<DVYUserAvatarView> avatarViewWithFrame(vorn::ui::Rect frame, int style);
    // The 14 Chinese, Japanese and Korean locale identifiers ("zh_Hant_TW", "ja", ...), exactly.
    static bool isCJKLocale(const std::string& localeIdentifier);

    // 0 until set, then the smaller side of the bounds.
    double monogramDiameter() const;
    void setMonogramDiameter(double diameter);
    const std::vector<std::shared_ptr<vorn::contacts::Contact>>& contacts() const { return contacts_; }
    void setContacts(std::vector<std::shared_ptr<vorn::contacts::Contact>> contacts);
    double imageViewAlpha() const { return imageViewAlpha_; }
    virtual void setImageViewAlpha(double alpha) { imageViewAlpha_ = alpha; }
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    // Draws the contacts again (a photo arrived).
    virtual void updateMonogram() {}

protected:
    explicit DVYUserAvatarView(vorn::ui::Rect frame);
    bool diameterSet_ = false;

private:
    double monogramDiameter_ = 0;
    std::vector<std::shared_ptr<vorn::contacts::Contact>> contacts_;
    double imageViewAlpha_ = 1.0;
};
