// Draws a contact's avatar at one diameter and style: its photo cut to a
// circle when it has one, else its initials on a disc, else a silhouette.
//
//   ContactMonogrammer monogrammer(ContactMonogramStyle::Default, 60);
//   Image avatar = monogrammer.avatarImageForContact(*contact);   // 60x60, transparent corners
//
// Initials follow the name order (PersonNameFormatter): "AL" for Ada
// Lovelace, the family name's first character for names in Han, kana or
// Hangul. Photo bytes that do not decode are logged and the initials drawn.
// A value; drawing is thread-safe.
#pragma once

#include "Contacts/Contact.h"
#include "UI/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn::contacts {

// 0 grey disc, white letters; 1 dark disc; 2 light disc, grey letters; 3 translucent white over a wallpaper.
enum class ContactMonogramStyle { Default = 0, Dark = 1, Light = 2, Vibrant = 3 };

class ContactMonogrammer {
public:
    ContactMonogrammer(ContactMonogramStyle style, double diameter) : style_(style), diameter_(diameter) {}

    ContactMonogramStyle style() const { return style_; }
    double diameter() const { return diameter_; }

    ui::Image avatarImageForContact(const Contact& contact) const;
    // The same, telling whether it is the contact's own photo.
    ui::Image monogramForContact(const Contact& contact, bool& isContactImage) const;
    // A group: the first two contacts' avatars overlapping (one contact: its avatar; none: the silhouette).
    ui::Image monogramForContacts(const std::vector<std::shared_ptr<Contact>>& contacts) const;
    // The initials alone, or the silhouette when there are none.
    ui::Image monogramForContact(const Contact& contact) const;
    ui::Image silhouetteMonogram() const;
    // The photo drawn as a circle; nothing without decodable image data.
    std::optional<ui::Image> photoForContact(const Contact& contact) const;

    // "AL", "山" …; empty when no name starts with a letter.
    static std::string initialsForContact(const Contact& contact);

private:
    ContactMonogramStyle style_;
    double diameter_;
};

}  // namespace vorn::contacts
