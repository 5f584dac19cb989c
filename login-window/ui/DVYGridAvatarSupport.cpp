#include "DVYGridAvatarSupport.h"

using vorn::contacts::Contact;

std::shared_ptr<Contact> DVYGridAvatarSupport::contactForUser(const LYUser& user, bool /*isInstructor*/) {
    auto contact = Contact::make();
    contact->setGivenName(user.givenName());
    contact->setFamilyName(user.familyName());
    if (user.givenName().empty() && user.familyName().empty()) contact->setGivenName(user.displayName());
    if (!user.photo().empty()) contact->setImageData(user.photo());
    return contact;
}

std::shared_ptr<Contact> DVYGridAvatarSupport::contactWithGroupImage() {
    static const std::shared_ptr<Contact> group = [] {
        auto contact = Contact::make();
        contact->setContactType(vorn::contacts::ContactType::Organization);
        return contact;
    }();
    return group;
}

const std::vector<double>& DVYGridAvatarSupport::supportedMonogramDiametersSortedInDescendingOrder() {
    static const std::vector<double> diameters{256, 180, 120, 89, 76, 45};
    return diameters;
}
