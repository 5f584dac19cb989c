#include "OrvelleKit/OVKRSVConcreteRosterProvider.h"

#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

vorn::Error rosterError(const std::string& what) {
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidParameter, {{kOVKInvalidParameterErrorKey, what}});
}

}  // namespace

std::string OVKRSVNameComponents::fullName() const {
    if (givenName.empty()) return familyName;
    if (familyName.empty()) return givenName;
    return givenName + " " + familyName;
}

std::optional<OVKRSVUser> OVKRSVUser::fromDictionary(const vorn::Dictionary& d) {
    auto identifier = d.string("Identifier");
    if (!identifier || identifier->empty()) return std::nullopt;
    OVKRSVUser user;
    user.identifier = *identifier;
    user.quorvinID = d.string("QuorvinID").value_or("");
    user.nameComponents = {d.string("GivenName").value_or(""), d.string("FamilyName").value_or(""),
                           d.string("PhoneticGivenName").value_or(""), d.string("PhoneticFamilyName").value_or("")};
    return user;
}

vorn::Dictionary OVKRSVUser::dictionaryValue() const {
    return {{"Identifier", identifier},
            {"QuorvinID", quorvinID},
            {"GivenName", nameComponents.givenName},
            {"FamilyName", nameComponents.familyName},
            {"PhoneticGivenName", nameComponents.phoneticGivenName},
            {"PhoneticFamilyName", nameComponents.phoneticFamilyName}};
}

std::vector<std::shared_ptr<OVKCertificate>> OVKRSVCourse::allTrustedUserCertificates() const {
    std::vector<std::shared_ptr<OVKCertificate>> out;
    for (const auto& [user, datas] : trustedUserCertificates)
        for (const auto& data : datas)
            if (auto certificate = OVKCertificate::makeWithData(data)) out.push_back(std::move(certificate));
    return out;
}

const OVKRSVCourse* OVKRSVRoster::courseWithIdentifier(const RKMControlGroupIdentifier& identifier) const {
    for (const auto& course : courses)
        if (course.identifier == identifier) return &course;
    return nullptr;
}

std::shared_ptr<OVKRSVConcreteRosterProvider> OVKRSVConcreteRosterProvider::studentRosterProvider() {
    auto provider = std::make_shared<OVKRSVConcreteRosterProvider>(defaultFilePath());
    provider->refresh();
    return provider;
}

std::string OVKRSVConcreteRosterProvider::defaultFilePath() {
    return vorn::VornRoot::systemFolder() + "/Library/OrvelleKit/Roster.plist";
}

OVKRSVConcreteRosterProvider::OVKRSVConcreteRosterProvider(std::string path) : path_(std::move(path)) {}

vorn::Expected<OVKRSVRoster> OVKRSVConcreteRosterProvider::rosterFromDictionary(const vorn::Dictionary& d) {
    OVKRSVRoster roster;
    const vorn::Dictionary* user = d.dictionary("User");
    auto student = user ? OVKRSVUser::fromDictionary(*user) : std::nullopt;
    if (!student) return vorn::makeUnexpected(rosterError("User"));
    roster.user = *student;
    const vorn::Array* courses = d.array("Courses");
    if (!courses) return vorn::makeUnexpected(rosterError("Courses"));
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    for (const auto& item : *courses) {
        const vorn::Dictionary* c = item.asDictionary();
        auto identifierText = c ? c->string("Identifier") : std::nullopt;
        auto identifier = identifierText ? RKMControlGroupIdentifier::initWithString(*identifierText) : std::nullopt;
        if (!identifier) return vorn::makeUnexpected(rosterError("Courses.Identifier"));
        OVKRSVCourse course;
        course.identifier = *identifier;
        course.name = c->string("Name").value_or("");
        course.mascot = std::uint64_t(std::max<std::int64_t>(0, c->integer("Mascot")));
        course.color = std::uint64_t(std::max<std::int64_t>(0, c->integer("Color")));
        if (const vorn::Array* users = c->array("TrustedUsers"))
            for (const auto& u : *users)
                if (auto trusted = u.asDictionary() ? OVKRSVUser::fromDictionary(*u.asDictionary()) : std::nullopt)
                    course.trustedUsers.push_back(*trusted);
        course.identityPersistentID = c->data("IdentityPersistentID");
        if (course.identityPersistentID && keychain) course.identity = keychain->identityWithPersistentID(*course.identityPersistentID);
        if (const vorn::Dictionary* certificates = c->dictionary("TrustedUserCertificates")) {
            for (const auto& [userIdentifier, list] : *certificates) {
                if (!list.asArray()) continue;
                for (const auto& data : *list.asArray())
                    if (data.asData()) course.trustedUserCertificates[userIdentifier].push_back(*data.asData());
            }
        }
        roster.courses.push_back(std::move(course));
    }
    return roster;
}

void OVKRSVConcreteRosterProvider::refresh() {
    std::shared_ptr<const OVKRSVRoster> next;
    stored_ = {};
    if (vorn::fileExists(path_)) {
        auto value = vorn::readPropertyListFile(path_);
        const vorn::Dictionary* d = value ? value->asDictionary() : nullptr;
        auto roster = d ? rosterFromDictionary(*d) : vorn::Expected<OVKRSVRoster>(vorn::makeUnexpected(rosterError("roster")));
        if (roster) {
            stored_ = *d;
            next = std::make_shared<const OVKRSVRoster>(std::move(*roster));
        } else {
            log().error("Could not read the roster at %{public}@: %{public}@", path_, roster.error().description());
        }
    }
    roster_.set(next);  // each successful read is a new roster for the observers
}

vorn::Expected<void> OVKRSVConcreteRosterProvider::ingestCertificates(const std::vector<vorn::Data>& certificates,
                                                                      const std::string& trustedUserIdentifier) {
    if (certificates.empty()) return vorn::makeUnexpected(OVKInvalidParameterError("certificates"));
    for (const auto& data : certificates)
        if (!OVKCertificate::makeWithData(data)) return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidCertificate));
    const vorn::Array* courses = stored_.array("Courses");
    if (!roster_.get() || !courses) return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound));
    vorn::Array updated = *courses;
    bool listed = false;
    for (auto& item : updated) {
        vorn::Dictionary* course = item.asDictionary();
        const vorn::Array* users = course ? course->array("TrustedUsers") : nullptr;
        if (!users) continue;
        bool inCourse = std::any_of(users->begin(), users->end(), [&](const vorn::Value& u) {
            return u.asDictionary() && u.asDictionary()->string("Identifier") == trustedUserIdentifier;
        });
        if (!inCourse) continue;
        listed = true;
        vorn::Dictionary byUser = course->dictionary("TrustedUserCertificates") ? *course->dictionary("TrustedUserCertificates")
                                                                                : vorn::Dictionary();
        vorn::Array list;
        for (const auto& data : certificates) list.emplace_back(data);
        byUser.set(trustedUserIdentifier, std::move(list));  // the user's current certificates replace the old ones
        course->set("TrustedUserCertificates", std::move(byUser));
    }
    if (!listed)
        return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, trustedUserIdentifier}}));
    vorn::Dictionary next = stored_;
    next.set("Courses", std::move(updated));
    if (auto written = vorn::writePropertyListFile(path_, vorn::Value(next)); !written) return written;
    refresh();
    return {};
}
