#include "PUPUserAdditions.h"

#include "PUPServerResourceCache.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"

#include <string_view>

namespace PUPUserAdditions {

vorn::Expected<CourseUser> findCourseUser(const std::shared_ptr<PUPConfigurationManager>& manager,
                                          const RKMControlGroupIdentifier& course, const std::string& userIdentifier,
                                          bool copyRecord) {
    auto record = manager ? manager->enrollmentRecordWithIdentifier(course) : nullptr;
    if (!record) return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, course.stringValue()}}));
    CourseUser found{copyRecord ? record->copy() : record, false};
    const auto& student = found.record->groupUser();
    if (student && student->userIdentifier() == userIdentifier) {
        found.isStudent = true;
        return found;
    }
    if (found.record->instructorsByIdentifier().contains(userIdentifier)) return found;
    return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, userIdentifier}}));
}

const OVKUser& userOf(const CourseUser& found, const std::string& userIdentifier) {
    if (found.isStudent) return *found.record->groupUser();
    return found.record->instructorsByIdentifier().at(userIdentifier);
}

void setUserOf(CourseUser& found, const std::string& userIdentifier, OVKUser user) {
    if (found.isStudent) return found.record->setGroupUser(std::move(user));
    auto instructors = found.record->instructorsByIdentifier();
    instructors[userIdentifier] = std::move(user);
    found.record->setInstructorsByIdentifier(std::move(instructors));
}

std::optional<std::string> httpsURLHost(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    const std::string_view rest = std::string_view(url).substr(scheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.find('@') != std::string_view::npos) return std::nullopt;
    return std::string(host);
}

std::optional<std::string> downloadableImageURL(const OVKUser& user) {
    if (!httpsURLHost(user.imageURL())) return std::nullopt;
    return user.imageURL();
}

void fetchImageData(const OVKUser& user, const std::shared_ptr<PUPConfigurationManager>& manager,
                    std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion) {
    if (!completion) return;
    if (auto url = downloadableImageURL(user)) {
        PUPServerResourceCache::sharedCache()->fetchResourceFromURL(*url, std::move(completion));
        return;
    }
    if (!user.imageIdentifier().empty() && manager) {
        auto stored = manager->userImageDataWithIdentifier(user.imageIdentifier());
        if (!stored) return completion(std::nullopt, stored.error());
        return completion(*stored, std::nullopt);
    }
    completion(std::nullopt, std::nullopt);
}

std::optional<vorn::Data> effectiveUserImageData(const OVKUser& user, const std::shared_ptr<PUPConfigurationManager>& manager) {
    if (user.userImageData()) return user.userImageData();
    if (user.imageIdentifier().empty() || !manager) return std::nullopt;
    auto stored = manager->userImageDataWithIdentifier(user.imageIdentifier());
    return stored ? *stored : std::nullopt;
}

std::shared_ptr<OVKSetUserPropertiesRequest> requestToUpdateWithUser(const OVKUser& stored, const OVKUser& updated,
                                                                     const RKMControlGroupIdentifier& course,
                                                                     const std::shared_ptr<PUPConfigurationManager>& manager,
                                                                     bool* outUsersEqual) {
    auto request = std::make_shared<OVKSetUserPropertiesRequest>();
    request->setCourseIdentifier(course);
    request->setUserIdentifier(stored.userIdentifier());
    bool equal = true;
    // An empty string is an absent field.
    auto compare = [&](const std::string& before, const std::string& after, const char* field,
                       void (OVKSetUserPropertiesRequest::*set)(std::optional<std::string>)) {
        if (before == after) return;
        equal = false;
        if (after.empty()) request->clearField(field);
        else (request.get()->*set)(after);
    };
    compare(stored.displayName(), updated.displayName(), "displayName", &OVKSetUserPropertiesRequest::setDisplayName);
    compare(stored.givenName(), updated.givenName(), "givenName", &OVKSetUserPropertiesRequest::setGivenName);
    compare(stored.familyName(), updated.familyName(), "familyName", &OVKSetUserPropertiesRequest::setFamilyName);
    compare(stored.phoneticGivenName(), updated.phoneticGivenName(), "phoneticGivenName",
            &OVKSetUserPropertiesRequest::setPhoneticGivenName);
    compare(stored.phoneticFamilyName(), updated.phoneticFamilyName(), "phoneticFamilyName",
            &OVKSetUserPropertiesRequest::setPhoneticFamilyName);
    compare(stored.userSource(), updated.userSource(), "userSource", &OVKSetUserPropertiesRequest::setUserSource);
    if (stored.shouldUseMeCardIfAvailable() != updated.shouldUseMeCardIfAvailable()) {
        equal = false;
        request->setUseMeCardIfAvailable(updated.shouldUseMeCardIfAvailable());
    }
    const auto before = effectiveUserImageData(stored, manager);
    const auto after = effectiveUserImageData(updated, manager);
    if (before != after) {
        equal = false;
        if (after) request->setImageData(*after);
        else request->clearField("imageData");
    }
    if (outUsersEqual) *outUsersEqual = equal;
    return request;
}

}  // namespace PUPUserAdditions
