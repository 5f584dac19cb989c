#include "Contacts/Contact.h"

#include "Foundation/UUID.h"

namespace vorn::contacts {

std::shared_ptr<Contact> Contact::make() {
    std::shared_ptr<Contact> contact(new Contact());
    contact->identifier_ = UUID::random().uuidString();
    return contact;
}

std::shared_ptr<Contact> Contact::copy() const { return std::shared_ptr<Contact>(new Contact(*this)); }

}  // namespace vorn::contacts
