#include "PUPRSVEnrollmentRecordProvider.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"

#include <algorithm>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

int kRosterContext;

}  // namespace

bool operator==(const PUPRSVEnrollmentRecordSet& a, const PUPRSVEnrollmentRecordSet& b) {
    if (a.records.size() != b.records.size()) return false;
    std::vector<bool> used(b.records.size(), false);
    for (const auto& record : a.records) {
        bool found = false;
        for (std::size_t i = 0; i < b.records.size() && !found; ++i)
            if (!used[i] && *b.records[i] == *record) used[i] = found = true;
        if (!found) return false;
    }
    return true;
}

std::shared_ptr<PUPRSVEnrollmentRecordProvider> PUPRSVEnrollmentRecordProvider::make(
    std::shared_ptr<OVKRSVRosterProviding> rosterProvider) {
    auto provider = std::make_shared<PUPRSVEnrollmentRecordProvider>(std::move(rosterProvider));
    provider->startObservingRoster();
    return provider;
}

PUPRSVEnrollmentRecordProvider::PUPRSVEnrollmentRecordProvider(std::shared_ptr<OVKRSVRosterProviding> rosterProvider)
    : rosterProvider_(std::move(rosterProvider)) {}

PUPRSVEnrollmentRecordProvider::~PUPRSVEnrollmentRecordProvider() { stopObservingRoster(); }

void PUPRSVEnrollmentRecordProvider::startObservingRoster() {
    if (!rosterProvider_) return;
    rosterObservation_ = rosterProvider_->roster().addObserver(&kRosterContext, vorn::ObservingOptions::Initial,
                                                               [weak = weak_from_this()](const auto&) {
                                                                   if (auto self = weak.lock()) self->rosterDidChange();
                                                               });
}

void PUPRSVEnrollmentRecordProvider::stopObservingRoster() {
    if (rosterProvider_ && rosterObservation_) rosterProvider_->roster().removeObserver(rosterObservation_);
    rosterObservation_ = {};
}

void PUPRSVEnrollmentRecordProvider::rosterDidChange() {
    log().info("RSV roster did change");
    PUPRSVEnrollmentRecordSet next{makeEnrollmentRecords()};
    if (next == enrollmentRecords_.get()) return;
    log().info("RSV enrollment records did change");
    enrollmentRecords_.set(std::move(next));
}

std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> PUPRSVEnrollmentRecordProvider::makeEnrollmentRecords() const {
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
    const auto& roster = rosterProvider_ ? rosterProvider_->roster().get() : nullptr;
    if (!roster) return records;
    const OVKUser groupUser = makeUserWithRSVUser(roster->user, OVKUserRoleStudent);
    for (const auto& course : roster->courses) {
        auto record = makeEnrollmentRecordWithCourse(course, groupUser);
        // A course listed twice gives one record (the first): the records form a set.
        bool listed = std::any_of(records.begin(), records.end(), [&](const auto& r) { return r->groupIdentifier() == course.identifier; });
        if (!listed) records.push_back(std::move(record));
    }
    return records;
}

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPRSVEnrollmentRecordProvider::makeEnrollmentRecordWithCourse(
    const OVKRSVCourse& course, const OVKUser& groupUser) {
    PUPControlGroupEnrollmentRecord::Fields fields;
    fields.groupIdentifier = course.identifier;
    fields.groupName = course.name;
    fields.groupMascotType = course.mascot;
    fields.groupColorType = course.color;
    fields.instructorsByIdentifier = makeInstructorsByIdentifierWithTrustedUsers(course.trustedUsers);
    fields.groupUser = groupUser;
    fields.type = PUPControlGroupEnrollmentRecord::SchoolRoster;
    fields.hidden = false;
    return std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(fields));
}

std::map<std::string, OVKUser> PUPRSVEnrollmentRecordProvider::makeInstructorsByIdentifierWithTrustedUsers(
    const std::vector<OVKRSVUser>& trustedUsers) {
    std::map<std::string, OVKUser> instructors;
    for (const auto& trusted : trustedUsers) {
        OVKUser user = makeUserWithRSVUser(trusted, OVKUserRoleInstructor);
        instructors.insert_or_assign(user.userIdentifier(), std::move(user));  // a later one with the same identifier wins
    }
    return instructors;
}

OVKUser PUPRSVEnrollmentRecordProvider::makeUserWithRSVUser(const OVKRSVUser& rsvUser, std::uint64_t role) {
    OVKUser user;
    user.setUserIdentifier(rsvUser.identifier);
    user.setDisplayName(rsvUser.nameComponents.fullName());
    user.setGivenName(rsvUser.nameComponents.givenName);
    user.setFamilyName(rsvUser.nameComponents.familyName);
    user.setPhoneticGivenName(rsvUser.nameComponents.phoneticGivenName);
    user.setPhoneticFamilyName(rsvUser.nameComponents.phoneticFamilyName);
    user.setUseMeCardIfAvailable(false);
    user.setRole(role);
    return user;
}
