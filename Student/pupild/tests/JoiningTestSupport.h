// Operations of joining, leaving and identities over a fresh root: the real
// keychain, a configuration manager whose device may be made multi-user, a
// fake internet date, and a runner that ends an operation on the test loop.
#pragma once

#include "ConfigurationTestSupport.h"

#include "PUPTaskOperation.h"
#include "PUPRollingIdentitySet.h"

#include "OrvelleKit/OVKFakeInternetDateProvider.h"
#include "OrvelleKit/OVKJoinControlGroupRequest.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKPlatformInternetDateProvider.h"
#include "Quendle/QNDOperationQueue.h"

namespace puptest {

struct MultiUserCloud : PUPCloudConfiguration {
    bool multiUser = false;
    bool isEphemeralMultiUser() const override { return multiUser; }
};

struct NullTaskDelegate : PUPTaskOperationDelegate {
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
};

inline const vorn::UUID kJoinOrganization = *vorn::UUID::fromString("9F1C2D3E-0000-4000-8000-0000000000B1");

class JoiningFixture : public ConfigurationFixture {
protected:
    std::shared_ptr<MultiUserCloud> device = std::make_shared<MultiUserCloud>();
    std::shared_ptr<NullTaskDelegate> delegate = std::make_shared<NullTaskDelegate>();
    std::shared_ptr<OVKFakeInternetDateProvider> internetDate =
        std::make_shared<OVKFakeInternetDateProvider>(vorn::Date::fromUnixTime(1'800'000'000));
    QNDOperationQueue queue{"joining"};
    std::uint64_t loginState = 0;

    void SetUp() override {
        cloud = device;
        OVKKeychainProvider::sharedProvider().reset();
        ConfigurationFixture::SetUp();
        OVKPlatformInternetDateProvider::setSharedProvider(internetDate);
    }
    void TearDown() override {
        loop.runUntilIdle();
        OVKPlatformInternetDateProvider::setSharedProvider(nullptr);
        PUPRollingIdentitySet::forgetCachedCertificates();
        ConfigurationFixture::TearDown();
        OVKKeychainProvider::sharedProvider().reset();
    }

    std::shared_ptr<OVKKeychain> keychain() { return OVKKeychainProvider::sharedProvider().keychain(); }

    // Ad hoc on, with the student's display name unless told otherwise.
    void enableAdHoc(bool withDisplayName = true) {
        vorn::Dictionary information{{kOVKAdHocConfigurationStudentGivenNameKey, "Ada"}};
        if (withDisplayName) information.set(kOVKAdHocConfigurationStudentDisplayNameKey, "Ada L.");
        ASSERT_TRUE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationEnabledKey, true},
                                                    {kOVKAdHocConfigurationDefaultStudentInformationKey, vorn::Value(information)}}));
    }

    std::shared_ptr<PUPTaskOperationContext> context(std::optional<RKMControlSessionIdentifier> session = std::nullopt,
                                                     std::shared_ptr<OVKIdentity> studentIdentity = nullptr) {
        PUPTaskOperationContext::Parameters parameters;
        parameters.configurationManager = manager;
        parameters.sessionIdentifier = std::move(session);
        parameters.studentIdentity = std::move(studentIdentity);
        parameters.loginStateSource = [this] { return loginState; };
        return std::make_shared<PUPTaskOperationContext>(std::move(parameters));
    }

    template <class Operation>
    std::shared_ptr<Operation> run(std::shared_ptr<vorn::Coding> request, std::shared_ptr<PUPTaskOperationContext> in = nullptr) {
        auto operation = std::make_shared<Operation>(std::move(request), in ? in : context(), delegate);
        queue.addOperation(operation);
        loop.runUntil([&] { return operation->isEnded(); }, 10.0);
        EXPECT_TRUE(operation->isEnded());
        return operation;
    }

    vorn::Data teacherCertificate(const std::string& name = "Ms Smith") {
        auto identity = keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration(name));
        return (*identity)->certificate()->dataRepresentation();
    }

    std::shared_ptr<OVKJoinControlGroupRequest> joinRequest(RKMControlGroupIdentifier course, std::vector<vorn::Data> anchors,
                                                            std::string name = "Physics 4B") {
        auto invitation = std::make_shared<OVKCourseInvitation>();
        invitation->setCourseIdentifier(course);
        invitation->setCourseName(std::move(name));
        invitation->setCourseDescription("Waves");
        invitation->setCourseMascotType(3);
        invitation->setCourseColorType(5);
        invitation->setInstructorName("Ms Smith");
        invitation->setAnchorCertificateDatas(std::move(anchors));
        auto request = std::make_shared<OVKJoinControlGroupRequest>();
        request->setInvitation(invitation);
        return request;
    }

    std::size_t keychainItems(const std::string& group = OVKPupilDaemonKeychainGroupIdentifier) {
        return keychain()->persistentIDsInAccessGroup(group).size();
    }
};

}  // namespace puptest
