// The contact avatar: a controller whose view draws the first of its
// contacts with ContactMonogrammer at the view's size (the smaller side).
//
//   auto avatar = std::make_shared<ContactAvatarViewController>();
//   avatar->setContacts({contact->copy()});     // redraws
//   parent->addSubview(avatar->view());
//
// Main thread.
#pragma once

#include "Contacts/Contact.h"
#include "Contacts/ContactMonogrammer.h"
#include "UI/View.h"
#include "UI/ViewController.h"

#include <memory>
#include <vector>

namespace vorn::contacts {

class ContactAvatarView : public ui::View {
public:
    explicit ContactAvatarView(ui::Rect frame = {}) : ui::View(frame) {}
    const std::vector<std::shared_ptr<Contact>>& contacts() const { return contacts_; }
    void setContacts(std::vector<std::shared_ptr<Contact>> contacts);
    ContactMonogramStyle style() const { return style_; }
    void setStyle(ContactMonogramStyle style);
    // What the view shows now: nothing at a zero size or without contacts.
    std::optional<ui::Image> renderedImage() const;
    void draw(QPainter& painter) override;
    std::uint64_t accessibilityTraits() const override { return View::accessibilityTraits() | ui::AccessibilityTrait::Image; }

private:
    std::vector<std::shared_ptr<Contact>> contacts_;
    ContactMonogramStyle style_ = ContactMonogramStyle::Default;
};

class ContactAvatarViewController : public ui::ViewController {
public:
    ContactAvatarViewController() = default;
    const std::vector<std::shared_ptr<Contact>>& contacts() const { return contacts_; }
    void setContacts(std::vector<std::shared_ptr<Contact>> contacts);
    ContactMonogramStyle style() const { return style_; }
    void setStyle(ContactMonogramStyle style);
    std::shared_ptr<ContactAvatarView> avatarView();

    void loadView() override;

private:
    std::vector<std::shared_ptr<Contact>> contacts_;
    ContactMonogramStyle style_ = ContactMonogramStyle::Default;
};

}  // namespace vorn::contacts
