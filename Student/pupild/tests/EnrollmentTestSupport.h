// A fresh root with the real keychain, the daemon's defaults domain, a manual
// test clock for certificate validity, and helpers that make identities of a
// chosen validity.
#pragma once

#include "PUPRollingIdentitySet.h"
#include "StudentAdditions.h"

#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

class EnrollmentFixture : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root;
    std::shared_ptr<vorn::UserDefaults> defaults;
    vorn::Date start = vorn::Date::now();

    void SetUp() override {
        char pattern[] = "/tmp/pupild-enroll-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        StudentAdditions::setCurrentUserName("student");
        OVKKeychainProvider::sharedProvider().reset();
        defaults = *vorn::UserDefaults::makeForSystem("com.quorvin.pupild");
        vorn::UserDefaults::setStandardUserDefaults(defaults);
        const double offset = start.timeIntervalSinceReferenceDate() - loop.manualClock().now();
        auto* clock = &loop.manualClock();
        PUPRollingIdentitySet::setCurrentDateSource([clock, offset] { return vorn::Date(clock->now() + offset); });
    }
    void TearDown() override {
        PUPRollingIdentitySet::setCurrentDateSource({});
        PUPRollingIdentitySet::forgetCachedCertificates();
        vorn::UserDefaults::setStandardUserDefaults(nullptr);
        OVKKeychainProvider::sharedProvider().reset();
        StudentAdditions::setCurrentUserName("");
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }

    std::shared_ptr<OVKKeychain> keychain() { return OVKKeychainProvider::sharedProvider().keychain(); }
    vorn::Date now() const { return PUPRollingIdentitySet::currentDate(); }

    // An identity in the keychain whose certificate ends the given seconds from now.
    vorn::Data identityEndingIn(double seconds, const std::string& name = "member: student 0") {
        OVKIdentityConfiguration configuration(name);
        configuration.setStartDate(now().addingTimeInterval(-OVKDayInterval * 30));
        configuration.setValidityInterval(OVKDayInterval * 30 + seconds);
        auto identity = keychain()->makeIdentityWithConfiguration(configuration);
        return *keychain()->addIdentity(**identity, OVKOrvelleKeychainGroupIdentifier);
    }
    vorn::Data anchorCertificate(const std::string& name, double secondsLeft = OVKHalfYearInterval) {
        OVKIdentityConfiguration configuration(name);
        configuration.setStartDate(now().addingTimeInterval(-OVKDayInterval));
        configuration.setValidityInterval(OVKDayInterval + secondsLeft);
        auto identity = keychain()->makeIdentityWithConfiguration(configuration);
        return *keychain()->addCertificate(*(*identity)->certificate(), OVKPupilDaemonKeychainGroupIdentifier);
    }
    bool exists(const vorn::Data& reference) { return keychain()->certificateWithPersistentID(reference) != nullptr; }
};
