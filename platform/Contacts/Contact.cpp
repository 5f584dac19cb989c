#include "Contacts/Contact.h"

#include "Foundation/UUID.h"

namespace vorn::contacts {

std::shared_ptr<Contact> Contact::make() {
    std::shared_ptr<Contact> contact(new Contact());
    contact->identifier_ = UUID::random().uuidString();
    return contact;
}

std::shared_ptr<Contact> Contact::copy() const { return std::shared_ptr<Contact>(new Contact(*this)); }

void Contact::setImageData(std::optional<Data> data) {
    imageData_ = std::move(data);
    // A copy of the list: an observer may remove itself.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
}

std::uint64_t Contact::addImageDataObserver(std::function<void()> observer) {
    observers_.emplace_back(nextToken_, std::move(observer));
    return nextToken_++;
}

void Contact::removeImageDataObserver(std::uint64_t token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace vorn::contacts
