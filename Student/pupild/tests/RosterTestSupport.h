// A school roster a test sets, and a certificate conduit whose answers a test
// scripts, on the manual clock.
#pragma once

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKCertificateConduit.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKRSVRosterProviding.h"
#include "Quendle/QNDError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace puptest {

inline const RKMControlGroupIdentifier kRosterCourse = *RKMControlGroupIdentifier::initWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007");
inline const RKMControlGroupIdentifier kOtherRosterCourse = *RKMControlGroupIdentifier::initWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0008");

inline OVKRSVUser rosterUser(std::string identifier, std::string quorvinID, std::string given = "Ada") {
    OVKRSVUser user;
    user.identifier = std::move(identifier);
    user.quorvinID = std::move(quorvinID);
    user.nameComponents.givenName = std::move(given);
    user.nameComponents.familyName = "Lovelace";
    return user;
}

inline OVKRSVCourse rosterCourse(RKMControlGroupIdentifier identifier, std::string name, std::vector<OVKRSVUser> teachers) {
    OVKRSVCourse course;
    course.identifier = std::move(identifier);
    course.name = std::move(name);
    course.mascot = 3;
    course.color = 5;
    course.trustedUsers = std::move(teachers);
    return course;
}

// Keeps ingested certificates in memory, like the file-backed provider.
struct FakeRosterProvider : OVKRSVRosterProviding {
    vorn::Observable<std::shared_ptr<const OVKRSVRoster>> roster_;
    int refreshes = 0;
    std::optional<vorn::Error> refuseIngest;
    vorn::Observable<std::shared_ptr<const OVKRSVRoster>>& roster() override { return roster_; }
    void refresh() override { ++refreshes; }
    void set(OVKRSVRoster roster) { roster_.set(std::make_shared<const OVKRSVRoster>(std::move(roster))); }
    vorn::Expected<void> ingestCertificates(const std::vector<vorn::Data>& certificates, const std::string& trustedUser) override {
        if (refuseIngest) return vorn::makeUnexpected(*refuseIngest);
        ingested.push_back({trustedUser, certificates});
        OVKRSVRoster next = *roster_.get();
        for (auto& course : next.courses) course.trustedUserCertificates[trustedUser] = certificates;
        set(std::move(next));
        return {};
    }
    std::vector<std::pair<std::string, std::vector<vorn::Data>>> ingested;
};

// Each fetch waits until the test answers or fails it.
class ScriptedConduit : public OVKCertificateConduit {
public:
    class Operation : public QNDOperation {
    public:
        explicit Operation(std::string account) : account_(std::move(account)) {}
        const std::string& account() const { return account_; }
        void cancel() override {
            QNDOperation::cancel();
            vorn::RunLoop::main().post([weak = weak_from_this()] {
                auto self = std::static_pointer_cast<QNDOperation>(weak.lock());
                if (self && self->isExecuting()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
            });
        }

    protected:
        bool isAsynchronous() const override { return true; }
        void main() override {}

    private:
        std::string account_;
    };

    std::shared_ptr<QNDOperation> operationToFetchCertificate(const std::string& destination, const std::string& source,
                                                              const std::string& device, const RKMControlGroupIdentifier& course,
                                                              std::int64_t sourceRole, std::int64_t destinationRole,
                                                              const std::optional<vorn::Data>& certificate, double timeout) override {
        auto operation = std::make_shared<Operation>(destination);
        asked.push_back({destination, source, device, course, sourceRole, destinationRole, certificate, timeout, operation});
        return operation;
    }
    struct Ask {
        std::string destination, source, device;
        RKMControlGroupIdentifier course;
        std::int64_t sourceRole, destinationRole;
        std::optional<vorn::Data> certificate;
        double timeout;
        std::shared_ptr<Operation> operation;
    };
    // The latest fetch of the account.
    std::shared_ptr<Operation> operationFor(const std::string& account) const {
        for (auto it = asked.rbegin(); it != asked.rend(); ++it)
            if (it->destination == account) return it->operation;
        return nullptr;
    }
    void answer(const std::string& account, std::vector<vorn::Data> certificates) {
        operationFor(account)->endOperationWithResultObject(std::make_shared<OVKFetchCertificatesResultObject>(std::move(certificates)));
    }
    void fail(const std::string& account, vorn::Error error) { operationFor(account)->endOperationWithError(std::move(error)); }
    std::vector<Ask> asked;
};

// A fresh root (the keychain opens there) for one test.
class RosterRoot {
public:
    RosterRoot() {
        char pattern[] = "/tmp/pupild-roster-XXXXXX";
        path_ = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(path_);
        OVKKeychainProvider::sharedProvider().reset();
    }
    ~RosterRoot() {
        OVKKeychainProvider::sharedProvider().reset();
        vorn::VornRoot::setPath("");
        (void)vorn::removeItem(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A teacher's certificate (DER).
inline vorn::Data teacherCertificate(const std::string& name) {
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration(name));
    return (*identity)->certificate()->dataRepresentation();
}

}  // namespace puptest
