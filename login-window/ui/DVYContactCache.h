// Contact records for the login window's users: one per student (by account
// name) and per instructor (by identifier), kept until the class
// configuration changes, with photos filled in in the background; and two
// fixed records, the class group and the guest.
//
//   auto contact = DVYContactCache::sharedInstance().contactForUser(*user, false);  // main thread
//   DVYContactCache::sharedInstance().updateContactImageDataForUser(*user);          // any thread
//
// A record comes back at once; its image data arrives later, set on the main
// queue (the record tells its image-data observers). A user's photo is its
// `photo` bytes, else the file its `localMediumImageURL` names.
#pragma once

#include "Contacts/Contact.h"
#include "Foundation/OperationQueue.h"
#include "Lobby/LYUser.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class DVYContactCache {
public:
    static DVYContactCache& sharedInstance();
    DVYContactCache();

    std::shared_ptr<vorn::contacts::Contact> contactForUser(const LYUser& user, bool isInstructor, bool isTemporarySession = false);
    void updateContactImageDataForUser(const LYUser& user);
    void updateContactImageDataForUser(const LYUser& user, bool isInstructor);
    void deleteContactCache();  // the students' records only
    std::shared_ptr<vorn::contacts::Contact> contactWithGroupImage();
    std::shared_ptr<vorn::contacts::Contact> contactWithGuestImage();
    void clearGroupAndGuestImageContact();

    // The PNG bytes of a user's photo, if it has one that decodes.
    static std::optional<vorn::Data> photoPNGForUser(const LYUser& user);
    vorn::OperationQueue& operationQueue() { return operationQueue_; }

private:
    std::shared_ptr<vorn::contacts::Contact> loadContactForUser(const LYUser& user, bool isInstructor);
    void setImageDataLater(std::shared_ptr<vorn::contacts::Contact> contact, std::shared_ptr<LYUser> user, bool guestIfNone);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<vorn::contacts::Contact>> userCache_, instructorCache_;
    vorn::OperationQueue operationQueue_;
    std::shared_ptr<vorn::contacts::Contact> groupImageContact_, guestImageContact_;
};
