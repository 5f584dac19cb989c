// A contact record: a person (or an organization) with names and a photo, as
// avatars and name formatting use it. A reference object: caches hand out the
// same record, and a photo set later shows wherever the record is shown.
//
//   auto contact = Contact::make();                 // a new identifier
//   contact->setGivenName("Ada");
//   contact->setFamilyName("Lovelace");
//   avatar->setContacts({contact->copy()});         // an avatar draws a snapshot
//   auto token = contact->addImageDataObserver([] { redraw(); });
//
// Main thread, or one thread at a time. Observers run in the thread that sets
// the image data, after the change; a copy has none.
#pragma once

#include "Contacts/PersonNameComponents.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::contacts {

enum class ContactType { Person = 0, Organization = 1 };

class Contact {
public:
    // A new empty person record with a fresh identifier (a UUID string).
    static std::shared_ptr<Contact> make();
    // A new record with the same fields and identifier.
    std::shared_ptr<Contact> copy() const;

    const std::string& identifier() const { return identifier_; }
    ContactType contactType() const { return type_; }
    void setContactType(ContactType type) { type_ = type; }

    const std::string& givenName() const { return names_.givenName; }
    void setGivenName(std::string v) { names_.givenName = std::move(v); }
    const std::string& familyName() const { return names_.familyName; }
    void setFamilyName(std::string v) { names_.familyName = std::move(v); }
    const std::string& phoneticGivenName() const { return names_.phoneticGivenName; }
    void setPhoneticGivenName(std::string v) { names_.phoneticGivenName = std::move(v); }
    const std::string& phoneticFamilyName() const { return names_.phoneticFamilyName; }
    void setPhoneticFamilyName(std::string v) { names_.phoneticFamilyName = std::move(v); }
    const std::string& organizationName() const { return organizationName_; }
    void setOrganizationName(std::string v) { organizationName_ = std::move(v); }
    // PNG or JPEG bytes; none: the avatar draws the monogram.
    const std::optional<Data>& imageData() const { return imageData_; }
    void setImageData(std::optional<Data> data);
    // Told after each setImageData; the token removes it.
    std::uint64_t addImageDataObserver(std::function<void()> observer);
    void removeImageDataObserver(std::uint64_t token);

    PersonNameComponents nameComponents() const { return names_; }
    void setNameComponents(PersonNameComponents names) { names_ = std::move(names); }

private:
    Contact() = default;
    Contact(const Contact& other)
        : identifier_(other.identifier_), type_(other.type_), names_(other.names_),
          organizationName_(other.organizationName_), imageData_(other.imageData_) {}
    std::string identifier_;
    ContactType type_ = ContactType::Person;
    PersonNameComponents names_;
    std::string organizationName_;
    std::optional<Data> imageData_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> observers_;
    std::uint64_t nextToken_ = 1;
};

}  // namespace vorn::contacts
