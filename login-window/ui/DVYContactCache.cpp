#include "DVYContactCache.h"

#include "DVYImageAssets.h"
#include "DVYImageCache.h"
#include "DVYImageManipulation.h"
#include "DVYLocalizedString.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/FileUtilities.h"

#include <sys/stat.h>

using vorn::contacts::Contact;

namespace {

// A template asset in the style's monogram group colour, as PNG bytes.
std::optional<vorn::Data> monogramImagePNG(const std::string& asset) {
    auto image = DVYImageAssets::imageNamed(asset);
    if (!image) return std::nullopt;
    const auto colour = DVYUIColor(DVYStyle::sharedStyle().monogramGroupImageColor());
    return DVYImageCache::sharedInstance().tintedImageFromImage(*image, colour).pngData();
}

}  // namespace

DVYContactCache& DVYContactCache::sharedInstance() {
    static DVYContactCache* instance = new DVYContactCache();  // lives for the process, queue included
    return *instance;
}

DVYContactCache::DVYContactCache() : operationQueue_("DVYContactCache") { operationQueue_.setMaxConcurrentOperationCount(10); }

std::optional<vorn::Data> DVYContactCache::photoPNGForUser(const LYUser& user) {
    std::optional<vorn::Data> bytes;
    if (!user.photo().empty()) {
        bytes = user.photo();
    } else if (std::string path = user.localMediumImageURL(); !path.empty()) {
        if (path.starts_with("file://")) path.erase(0, 7);
        struct stat st {};
        // Only a regular file: a link or a device put in the store's place is not read.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            if (auto read = vorn::readFile(path, DVYImageManipulation::kMaximumImageBytes)) bytes = std::move(*read);
    }
    if (!bytes) return std::nullopt;
    auto image = DVYImageManipulation::imageFromData(*bytes);
    if (!image) return std::nullopt;
    return image->pngData();
}

std::shared_ptr<Contact> DVYContactCache::contactForUser(const LYUser& user, bool isInstructor, bool isTemporarySession) {
    if (!isInstructor && isTemporarySession) return contactWithGuestImage();
    const std::string key = isInstructor ? user.identifier() : user.username();
    {
        std::lock_guard lock(mutex_);
        auto& cache = isInstructor ? instructorCache_ : userCache_;
        if (auto hit = cache.find(key); hit != cache.end()) return hit->second;
    }
    auto contact = loadContactForUser(user, isInstructor);
    std::lock_guard lock(mutex_);
    auto& cache = isInstructor ? instructorCache_ : userCache_;
    return cache.emplace(key, contact).first->second;
}

std::shared_ptr<Contact> DVYContactCache::loadContactForUser(const LYUser& user, bool isInstructor) {
    auto contact = Contact::make();
    if (!isInstructor) {
        contact->setGivenName(user.givenName());
        contact->setFamilyName(user.familyName());
    }
    setImageDataLater(contact, std::make_shared<LYUser>(user), /*guestIfNone=*/isInstructor);
    return contact;
}

// Encodes off the main thread; the record changes only on the main queue.
void DVYContactCache::setImageDataLater(std::shared_ptr<Contact> contact, std::shared_ptr<LYUser> user, bool guestIfNone) {
    operationQueue_.addOperation([contact, user, guestIfNone] {
        auto png = photoPNGForUser(*user);
        if (!png && guestIfNone) png = monogramImagePNG("Guest");
        if (!png) return;
        vorn::DispatchQueue::main().async([contact, png = std::move(*png)]() mutable { contact->setImageData(std::move(png)); });
    });
}

void DVYContactCache::updateContactImageDataForUser(const LYUser& user) {
    updateContactImageDataForUser(user, true);
    if (!user.username().empty()) updateContactImageDataForUser(user, false);
}

void DVYContactCache::updateContactImageDataForUser(const LYUser& user, bool isInstructor) {
    std::shared_ptr<Contact> contact;
    {
        std::lock_guard lock(mutex_);
        auto& cache = isInstructor ? instructorCache_ : userCache_;
        auto hit = cache.find(isInstructor ? user.identifier() : user.username());
        if (hit == cache.end()) return;
        contact = hit->second;
    }
    // A user without a photo keeps the record's old image.
    setImageDataLater(contact, std::make_shared<LYUser>(user), /*guestIfNone=*/false);
}

void DVYContactCache::deleteContactCache() {
    std::lock_guard lock(mutex_);
    userCache_.clear();
}

std::shared_ptr<Contact> DVYContactCache::contactWithGroupImage() {
    std::lock_guard lock(mutex_);
    if (!groupImageContact_) {
        groupImageContact_ = Contact::make();
        groupImageContact_->setImageData(monogramImagePNG("ClassSilhouette"));
    }
    return groupImageContact_;
}

std::shared_ptr<Contact> DVYContactCache::contactWithGuestImage() {
    std::lock_guard lock(mutex_);
    if (!guestImageContact_) {
        guestImageContact_ = Contact::make();
        guestImageContact_->setGivenName(DVYLocalizedString("GUEST"));
        guestImageContact_->setImageData(monogramImagePNG("BigGuest"));
    }
    return guestImageContact_;
}

void DVYContactCache::clearGroupAndGuestImageContact() {
    std::lock_guard lock(mutex_);
    groupImageContact_.reset();
    guestImageContact_.reset();
}
