#include "OrvelleKit/OVKRSVCredentialStoreFactory.h"

#include "OrvelleKit/OVKRSVConcreteRosterProvider.h"

namespace {

std::shared_ptr<const OVKRSVRoster> currentRoster() {
    OVKRSVConcreteRosterProvider provider(OVKRSVConcreteRosterProvider::defaultFilePath());
    provider.refresh();
    return provider.roster().get();
}

vorn::Dictionary describe(const OVKCertificate& certificate) {
    vorn::Array names;
    for (const auto& name : certificate.commonNames()) names.emplace_back(name);
    return {{"CommonNames", std::move(names)},
            {"Fingerprint", certificate.fingerprint()},
            {"NotBefore", certificate.validityDateInterval().startDate},
            {"NotAfter", certificate.validityDateInterval().endDate}};
}

}  // namespace

vorn::Dictionary OVKRSVCredentialStore::debugInfo() const {
    vorn::Array credentials;
    if (roster_) {
        for (const auto& course : roster_->courses) {
            if (kind_ == Kind::Student) {
                if (!course.identity || !course.identity->certificate()) continue;
                auto entry = describe(*course.identity->certificate());
                entry.set("Course", course.identifier.stringValue());
                credentials.emplace_back(std::move(entry));
                continue;
            }
            for (const auto& [user, datas] : course.trustedUserCertificates) {
                for (const auto& data : datas) {
                    auto certificate = OVKCertificate::makeWithData(data);
                    if (!certificate) continue;
                    auto entry = describe(*certificate);
                    entry.set("Course", course.identifier.stringValue());
                    entry.set("TrustedUser", user);
                    credentials.emplace_back(std::move(entry));
                }
            }
        }
    }
    const auto count = std::int64_t(credentials.size());
    return {{"Count", count}, {"Credentials", std::move(credentials)}};
}

std::shared_ptr<OVKRSVCredentialStore> OVKRSVCredentialStoreFactory::studentCredentialStore() {
    return std::make_shared<OVKRSVCredentialStore>(OVKRSVCredentialStore::Kind::Student, currentRoster());
}

std::shared_ptr<OVKRSVCredentialStore> OVKRSVCredentialStoreFactory::instructorCredentialStore() {
    return std::make_shared<OVKRSVCredentialStore>(OVKRSVCredentialStore::Kind::Instructor, currentRoster());
}
