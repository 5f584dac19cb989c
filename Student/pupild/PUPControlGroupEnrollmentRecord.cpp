#include "PUPControlGroupEnrollmentRecord.h"

#include "PUPCoursePrivateIdentity.h"
#include "PUPTestingSwitches.h"

#include "Foundation/Assert.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr const char* kGroupIdentifierKey = "GroupIdentifier";
constexpr const char* kGroupDisplayNameKey = "GroupDisplayName";
constexpr const char* kGroupMascotTypeKey = "GroupMascotType";
constexpr const char* kGroupColorTypeKey = "GroupColorType";
constexpr const char* kInstructorsKey = "InstructorsByIdentifier";
constexpr const char* kAnchorsKey = "AnchorCertificatePersistentIDs";
constexpr const char* kTombstonedKey = "Tombstoned";
constexpr const char* kRollingSetKey = "RollingCourseIdentitySet";
constexpr const char* kRequestingUnenrollKey = "RequestingUnenroll";
constexpr const char* kRemovalDateKey = "AutomaticRemovalDate";
constexpr const char* kGroupDescriptionKey = "GroupDescription";
constexpr const char* kGroupUserKey = "GroupUser";
constexpr const char* kPrivateIdentityKey = "PrivateIdentity";

// Values of the wrong type count as absent.
std::uint64_t unsignedValue(const vorn::Dictionary& dictionary, const char* key) {
    const auto* value = dictionary.find(key);
    if (!value) return 0;
    if (const auto* integer = value->asInteger()) return std::uint64_t(*integer);
    if (const auto* real = value->asReal()) return std::uint64_t(*real);
    return 0;
}

bool boolValue(const vorn::Dictionary& dictionary, const char* key) {
    const auto* value = dictionary.find(key);
    if (!value) return false;
    if (const auto* flag = value->asBool()) return *flag;
    if (const auto* integer = value->asInteger()) return *integer != 0;
    return false;
}

// The day of the local calendar a date falls on, as a count of days.
std::int64_t localDayNumber(vorn::Date date) {
    std::time_t seconds = std::time_t(std::floor(date.timeIntervalSince1970()));
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::chrono::year_month_day day{std::chrono::year(local.tm_year + 1900), std::chrono::month(unsigned(local.tm_mon + 1)),
                                          std::chrono::day(unsigned(local.tm_mday))};
    return std::chrono::sys_days(day).time_since_epoch().count();
}

std::shared_ptr<OVKKeychain> sharedKeychain() { return OVKKeychainProvider::sharedProvider().keychain(); }

}  // namespace

PUPControlGroupEnrollmentRecord::PUPControlGroupEnrollmentRecord(Fields fields) : f_(std::move(fields)) {
    if (f_.groupUser) f_.groupUser->setRole(OVKUserRoleStudent);
    for (auto& [identifier, instructor] : f_.instructorsByIdentifier) instructor.setRole(OVKUserRoleInstructor);
}

PUPControlGroupEnrollmentRecord::PUPControlGroupEnrollmentRecord(RKMControlGroupIdentifier groupIdentifier, Type type,
                                                                 bool hidden)
    : PUPControlGroupEnrollmentRecord(Fields{.groupIdentifier = std::move(groupIdentifier),
                                             .groupName = {},
                                             .groupDescription = {},
                                             .groupMascotType = 0,
                                             .groupColorType = 0,
                                             .rollingCourseIdentitySet = nullptr,
                                             .instructorsByIdentifier = {},
                                             .trustedAnchorCertificatePersistentIDs = {},
                                             .groupUser = OVKUser(),
                                             .tombstoned = false,
                                             .requestingUnenroll = false,
                                             .automaticRemovalDate = std::nullopt,
                                             .type = type,
                                             .hidden = hidden}) {}

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPControlGroupEnrollmentRecord::initWithDictionary(
    const vorn::Dictionary& dictionary, std::uint64_t type, bool hidden, bool migrate) {
    const auto* identifierValue = dictionary.find(kGroupIdentifierKey);
    const auto* nameValue = dictionary.find(kGroupDisplayNameKey);
    const auto* anchorsValue = dictionary.find(kAnchorsKey);
    if (!identifierValue || !identifierValue->asString()) return nullptr;
    if (!nameValue || !nameValue->asString()) return nullptr;
    if (!anchorsValue || !anchorsValue->asArray()) return nullptr;
    auto groupIdentifier = RKMControlGroupIdentifier::initWithString(*identifierValue->asString());
    if (!groupIdentifier) return nullptr;

    Fields f;
    f.groupIdentifier = *groupIdentifier;
    f.groupName = *nameValue->asString();
    f.groupDescription = dictionary.string(kGroupDescriptionKey);
    f.groupMascotType = unsignedValue(dictionary, kGroupMascotTypeKey);
    f.groupColorType = unsignedValue(dictionary, kGroupColorTypeKey);
    if (const auto* instructors = dictionary.dictionary(kInstructorsKey))
        for (const auto& [identifier, value] : *instructors)
            if (const auto* user = value.asDictionary())
                if (auto made = OVKUser::initWithDictionary(*user)) f.instructorsByIdentifier.emplace(identifier, *made);
    for (const auto& anchor : *anchorsValue->asArray())
        if (const auto* data = anchor.asData()) f.trustedAnchorCertificatePersistentIDs.push_back(*data);
    if (const auto* user = dictionary.dictionary(kGroupUserKey)) f.groupUser = OVKUser::initWithDictionary(*user);
    f.tombstoned = boolValue(dictionary, kTombstonedKey);
    f.requestingUnenroll = boolValue(dictionary, kRequestingUnenrollKey);
    f.automaticRemovalDate = dictionary.date(kRemovalDateKey);
    f.type = type;
    f.hidden = hidden;

    std::shared_ptr<PUPRollingCourseIdentitySet> set;
    if (const auto* legacy = dictionary.dictionary(kPrivateIdentityKey))
        if (auto identity = PUPCoursePrivateIdentity::initWithDictionary(*legacy, *identifierValue->asString()))
            set = std::make_shared<PUPRollingCourseIdentitySet>(*identity);
    if (!set)
        if (const auto* stored = dictionary.dictionary(kRollingSetKey))
            set = PUPRollingCourseIdentitySet::initWithDictionary(*stored);
    if (!set) {
        std::optional<std::string> user;
        if (f.groupUser) user = f.groupUser->userIdentifier();
        set = std::make_shared<PUPRollingCourseIdentitySet>(std::nullopt, std::nullopt, user, *groupIdentifier);
    }
    if (migrate) set->migrateFromCorruptStagedCertificateCommonNames();
    f.rollingCourseIdentitySet = std::move(set);
    return std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(f));
}

vorn::Dictionary PUPControlGroupEnrollmentRecord::dictionaryValue() const {
    vorn::Dictionary dictionary;
    dictionary.set(kGroupIdentifierKey, f_.groupIdentifier.stringValue());
    dictionary.set(kGroupDisplayNameKey, f_.groupName);
    dictionary.set(kGroupMascotTypeKey, f_.groupMascotType);
    dictionary.set(kGroupColorTypeKey, f_.groupColorType);
    vorn::Dictionary instructors;
    for (const auto& [identifier, instructor] : f_.instructorsByIdentifier)
        instructors.set(identifier, instructor.dictionaryValue());
    dictionary.set(kInstructorsKey, std::move(instructors));
    vorn::Array anchors;
    for (const auto& anchor : f_.trustedAnchorCertificatePersistentIDs) anchors.push_back(anchor);
    dictionary.set(kAnchorsKey, std::move(anchors));
    dictionary.set(kTombstonedKey, f_.tombstoned);
    if (f_.rollingCourseIdentitySet) dictionary.set(kRollingSetKey, f_.rollingCourseIdentitySet->dictionaryValue());
    dictionary.set(kRequestingUnenrollKey, f_.requestingUnenroll);
    if (f_.automaticRemovalDate) dictionary.set(kRemovalDateKey, *f_.automaticRemovalDate);
    if (f_.groupDescription) dictionary.set(kGroupDescriptionKey, *f_.groupDescription);
    if (f_.groupUser) dictionary.set(kGroupUserKey, f_.groupUser->dictionaryValue());
    return dictionary;
}

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPControlGroupEnrollmentRecord::copy() const {
    auto made = initWithDictionary(dictionaryValue(), f_.type, f_.hidden, /*migrate=*/false);
    // The writer's form always loads; a record built in memory with a bad name still copies field for field.
    return made ? made : std::make_shared<PUPControlGroupEnrollmentRecord>(*this);
}

namespace {

std::shared_ptr<PUPControlGroupEnrollmentRecord> builtIn(const RKMControlGroupIdentifier& identifier, const char* name,
                                                         PUPControlGroupEnrollmentRecord::Type type) {
    PUPControlGroupEnrollmentRecord::Fields f;
    f.groupIdentifier = identifier;
    f.groupName = name;
    f.groupDescription = name;
    f.groupUser = OVKUser();
    f.type = type;
    f.hidden = true;
    return std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(f));
}

}  // namespace

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPControlGroupEnrollmentRecord::managedKIPEnrollmentRecord() {
    return builtIn(RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier(), "ManagedKIP", Managed);
}

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPControlGroupEnrollmentRecord::adHocKIPEnrollmentRecord() {
    return builtIn(RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier(), "AdHocKIP", AdHoc);
}

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPControlGroupEnrollmentRecord::rsvKIPEnrollmentRecord() {
    return builtIn(RKMControlGroupIdentifier::ovk_rsvKIPGroupIdentifier(), "RSVKIP", SchoolRoster);
}

std::vector<OVKUser> PUPControlGroupEnrollmentRecord::instructors() const {
    std::vector<OVKUser> users;
    for (const auto& [identifier, instructor] : f_.instructorsByIdentifier) users.push_back(instructor);
    return users;
}

bool PUPControlGroupEnrollmentRecord::shouldRemoveRecordToday(const std::optional<vorn::Date>& date) const {
    if (!date || !f_.automaticRemovalDate) return false;
    // Calendar days, not spans of 86400 s: a day with a clock change is a day too.
    return localDayNumber(*f_.automaticRemovalDate) - localDayNumber(*date) < 1;
}

bool PUPControlGroupEnrollmentRecord::studentCredentialsAreValid() const {
    if (f_.type == SchoolRoster) return true;
    if (PUPTestingSwitches::expireStudentCredentials()) return false;
    if (!f_.rollingCourseIdentitySet || !f_.rollingCourseIdentitySet->activeIdentityPersistentID()) return false;
    auto certificate =
        PUPRollingIdentitySet::cachedCertificateWithPersistentID(*f_.rollingCourseIdentitySet->activeIdentityPersistentID());
    return certificate && certificate->isTemporallyValidAtDate(PUPRollingIdentitySet::currentDate());
}

std::vector<vorn::Data> PUPControlGroupEnrollmentRecord::validTrustedAnchorPersistentIDs() const {
    std::vector<vorn::Data> valid;
    auto keychain = sharedKeychain();
    const auto now = PUPRollingIdentitySet::currentDate();
    for (const auto& reference : f_.trustedAnchorCertificatePersistentIDs) {
        auto certificate = keychain ? keychain->certificateWithPersistentID(reference) : nullptr;
        if (certificate && certificate->isTemporallyValidAtDate(now)) valid.push_back(reference);
    }
    for (auto drop = PUPTestingSwitches::numberExpiredInstructorCertificates(); drop >= 1 && !valid.empty(); --drop)
        valid.pop_back();
    return valid;
}

std::uint64_t PUPControlGroupEnrollmentRecord::ovkCourseType() const {
    if (f_.type == Managed) return OVKCourseTypeManaged;
    if (f_.type == SchoolRoster) return OVKCourseTypeSchoolRoster;
    return OVKCourseTypeAdHoc;
}

std::shared_ptr<OVKCourse> PUPControlGroupEnrollmentRecord::ovkCourse() const {
    auto course = std::make_shared<OVKCourse>(f_.groupIdentifier, ovkCourseType());
    course->setCourseName(f_.groupName);
    course->setCourseDescription(f_.groupDescription.value_or(""));
    course->setCourseMascotType(f_.groupMascotType);
    course->setCourseColorType(f_.groupColorType);
    if (f_.groupUser) course->setCourseUser(std::make_shared<OVKUser>(*f_.groupUser));
    OVKUsersByIdentifier instructors;
    for (const auto& [identifier, instructor] : f_.instructorsByIdentifier)
        instructors.emplace(identifier, std::make_shared<OVKUser>(instructor));
    course->setInstructorsByIdentifier(std::move(instructors));
    course->setRequestingUnenroll(f_.requestingUnenroll);
    course->setAutomaticRemovalDate(f_.automaticRemovalDate);
    course->setStudentCredentialsAreValid(studentCredentialsAreValid());
    std::set<vorn::Data> all(f_.trustedAnchorCertificatePersistentIDs.begin(), f_.trustedAnchorCertificatePersistentIDs.end());
    course->setTrustedCertificatePersistentIDs({all.begin(), all.end()});
    auto validList = validTrustedAnchorPersistentIDs();
    std::set<vorn::Data> valid(validList.begin(), validList.end());
    course->setValidTrustedCertificatePersistentIDs({valid.begin(), valid.end()});
    return course;
}

bool PUPControlGroupEnrollmentRecord::isEqual(const PUPControlGroupEnrollmentRecord& other) const {
    if (this == &other) return true;
    const auto& a = f_;
    const auto& b = other.f_;
    return a.groupIdentifier == b.groupIdentifier && a.groupName == b.groupName && a.groupDescription == b.groupDescription &&
           a.groupMascotType == b.groupMascotType && a.groupColorType == b.groupColorType && a.groupUser == b.groupUser &&
           a.instructorsByIdentifier == b.instructorsByIdentifier &&
           a.trustedAnchorCertificatePersistentIDs == b.trustedAnchorCertificatePersistentIDs &&
           isManaged() == other.isManaged() && a.requestingUnenroll == b.requestingUnenroll && a.hidden == b.hidden &&
           a.tombstoned == b.tombstoned && a.automaticRemovalDate == b.automaticRemovalDate;
}

std::size_t PUPControlGroupEnrollmentRecord::hash() const {
    // Equal records may differ in type, so the type stays out of the hash.
    return std::hash<std::string>()(f_.groupIdentifier.stringValue()) ^ (std::hash<std::string>()(f_.groupName) << 1);
}

std::string PUPControlGroupEnrollmentRecord::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<PUPControlGroupEnrollmentRecord: ") + address + " { identifier = " +
           f_.groupIdentifier.stringValue() + ", name = " + f_.groupName +
           ", user = " + (f_.groupUser ? f_.groupUser->displayName() : std::string("(null)")) +
           ", type = " + std::to_string(f_.type) + ", hidden = " + (f_.hidden ? "1" : "0") +
           ", tombstoned = " + (f_.tombstoned ? "1" : "0") + ", requestingUnenroll = " + (f_.requestingUnenroll ? "1" : "0") +
           ", automaticRemovalDate = " + (f_.automaticRemovalDate ? f_.automaticRemovalDate->description() : "(null)") +
           " }>";
}
