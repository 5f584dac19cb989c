// What the grids and rows need of the login window's avatars until the
// contact cache and the user avatar view are here: a contact record for a
// user (names and photo bytes), the placeholder records, and the supported
// monogram diameters. The avatars draw through the contacts avatar view.
//
//   auto contact = DVYGridAvatarSupport::contactForUser(*user, false);
//
// Main thread only.
#pragma once

#include "Contacts/Contact.h"
#include "Lobby/LYUser.h"

#include <memory>
#include <vector>

class DVYGridAvatarSupport {
public:
    static std::shared_ptr<vorn::contacts::Contact> contactForUser(const LYUser& user, bool isInstructor);
    // The class's group picture: an organization record without initials.
    static std::shared_ptr<vorn::contacts::Contact> contactWithGroupImage();
    // 256, 180, 120, 89, 76, 45.
    static const std::vector<double>& supportedMonogramDiametersSortedInDescendingOrder();
};
