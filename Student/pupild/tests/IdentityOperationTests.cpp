#include "JoiningTestSupport.h"

#include "PUPFetchControlGroupIdentifiersOperation.h"
#include "PUPFetchIdentitiesOperation.h"
#include "PUPFetchMDMIdentityOperation.h"
#include "PUPFetchStagedAdHocIdentityCertificateOperation.h"
#include "PUPGenerateIdentityOperation.h"
#include "PUPJoinControlGroupOperation.h"

#include "Log/Log.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchControlGroupIdentifiersRequest.h"
#include "OrvelleKit/OVKFetchControlGroupIdentifiersResultObject.h"
#include "OrvelleKit/OVKFetchIdentitiesRequest.h"
#include "OrvelleKit/OVKFetchIdentitiesTaskResultObject.h"
#include "OrvelleKit/OVKFetchMDMIdentityRequest.h"
#include "OrvelleKit/OVKFetchMDMIdentityResultObject.h"
#include "OrvelleKit/OVKFetchStagedAdHocIdentityCertificateRequest.h"
#include "OrvelleKit/OVKFetchStagedAdHocIdentityCertificateResultObject.h"
#include "OrvelleKit/OVKGenerateIdentityRequest.h"
#include "OrvelleKit/OVKGenerateIdentityResultObject.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/RKMFetchControlGroupIdentifiersRequest.h"
#include "OrvelleKit/RKMFetchControlGroupIdentifiersResultObject.h"
#include "Quendle/QNDError.h"

namespace {

using Type = PUPControlGroupEnrollmentRecord::Type;
using puptest::kJoinOrganization;

class IdentityOperationTest : public puptest::JoiningFixture {
protected:
    RKMControlGroupIdentifier course{kJoinOrganization, 7};

    void joinCourse() {
        enableAdHoc();
        auto join = run<PUPJoinControlGroupOperation>(joinRequest(course, {teacherCertificate()}));
        ASSERT_EQ(join->error(), std::nullopt);
    }
    std::shared_ptr<OVKGenerateIdentityRequest> generate(std::optional<std::string> name) {
        auto request = std::make_shared<OVKGenerateIdentityRequest>();
        request->setCommonName(std::move(name));
        return request;
    }
};

TEST_F(IdentityOperationTest, WrongClassesAreRefusedInTheirOperationsDomain) {
    auto other = std::make_shared<OVKEmptyRequest>();
    struct Case {
        const char* operation;
        bool (*validate)(const std::shared_ptr<vorn::Coding>&, std::optional<vorn::Error>&);
        vorn::Error error;
    } cases[] = {
        {"control group identifiers", &PUPFetchControlGroupIdentifiersOperation::validateRequest, QNDInvalidParameterError("request")},
        {"identities", &PUPFetchIdentitiesOperation::validateRequest, OVKInvalidParameterError("request")},
        {"staged certificate", &PUPFetchStagedAdHocIdentityCertificateOperation::validateRequest, OVKInvalidParameterError("request")},
        {"generate", &PUPGenerateIdentityOperation::validateRequest, QNDInvalidParameterError("request")},
        {"device management", &PUPFetchMDMIdentityOperation::validateRequest, OVKInvalidParameterError("request")},
    };
    for (const auto& c : cases) {
        std::optional<vorn::Error> error;
        EXPECT_FALSE(c.validate(other, error)) << c.operation;
        EXPECT_EQ(error, c.error) << c.operation;
    }
}

TEST_F(IdentityOperationTest, GroupIdentifiersComeInTheResultClassOfTheRequestsFamily) {
    auto ovk = run<PUPFetchControlGroupIdentifiersOperation>(std::make_shared<OVKFetchControlGroupIdentifiersRequest>());
    auto empty = std::dynamic_pointer_cast<OVKFetchControlGroupIdentifiersResultObject>(ovk->resultObject());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->groupIdentifiers().empty());  // the built-in courses are no enrolled course

    joinCourse();
    auto rkm = run<PUPFetchControlGroupIdentifiersOperation>(std::make_shared<RKMFetchControlGroupIdentifiersRequest>());
    auto listed = std::dynamic_pointer_cast<RKMFetchControlGroupIdentifiersResultObject>(rkm->resultObject());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->groupIdentifiers(), std::vector<RKMControlGroupIdentifier>{course});
}

TEST_F(IdentityOperationTest, IdentitiesDescribeEachVisibleCourseWithoutKeyMaterial) {
    joinCourse();
    auto fetched = run<PUPFetchIdentitiesOperation>(std::make_shared<OVKFetchIdentitiesRequest>());
    auto result = std::dynamic_pointer_cast<OVKFetchIdentitiesTaskResultObject>(fetched->resultObject());
    ASSERT_TRUE(result);
    const auto& infos = result->courseIdentityInfosByGroupIdentifier();
    ASSERT_EQ(infos.size(), 1u);
    const auto* info = infos.dictionary(course.stringValue());
    ASSERT_TRUE(info);
    const auto base = *manager->adHocBaseUserIdentifier();
    EXPECT_EQ(info->string("CommonNamePrefix"), "member: " + base);
    EXPECT_FALSE(info->contains("Staged"));
    const auto* active = info->dictionary("Active");
    ASSERT_TRUE(active);
    auto set = manager->enrollmentRecordWithIdentifier(course)->rollingCourseIdentitySet();
    auto certificate = keychain()->certificateWithPersistentID(*set->activeIdentityPersistentID());
    EXPECT_EQ(active->string("Fingerprint"), certificate->fingerprint());
    EXPECT_EQ(active->string("ValidityEndDate"), ovk_JSONStringValue(certificate->validityDateInterval().endDate));
    ASSERT_TRUE(active->array("CertificateCommonNames"));
    EXPECT_EQ(active->array("CertificateCommonNames")->front().asString()->rfind("member: " + base + " ", 0), 0u);
    EXPECT_EQ(active->size(), 4u);
}

TEST_F(IdentityOperationTest, ARosterCourseIsListedWithAnEmptyActiveIdentityAndNoPrefix) {
    auto records = setRegime({Type::SchoolRoster});
    ASSERT_EQ(records.size(), 1u);
    auto fetched = run<PUPFetchIdentitiesOperation>(std::make_shared<OVKFetchIdentitiesRequest>());
    const auto& infos = std::dynamic_pointer_cast<OVKFetchIdentitiesTaskResultObject>(fetched->resultObject())
                            ->courseIdentityInfosByGroupIdentifier();
    EXPECT_EQ(*infos.dictionary(records[0]->groupIdentifier().stringValue()),
              (vorn::Dictionary{{"Active", vorn::Dictionary{}}}));
}

TEST_F(IdentityOperationTest, TheStagedCertificateIsTheRequestingCoursesOrNone) {
    joinCourse();
    auto ask = [&](std::optional<RKMControlSessionIdentifier> session) {
        auto operation = run<PUPFetchStagedAdHocIdentityCertificateOperation>(
            std::make_shared<OVKFetchStagedAdHocIdentityCertificateRequest>(), context(std::move(session)));
        EXPECT_EQ(operation->error(), std::nullopt);
        auto result = std::dynamic_pointer_cast<OVKFetchStagedAdHocIdentityCertificateResultObject>(operation->resultObject());
        EXPECT_TRUE(result);
        return result ? result->stagedAdHocIdentityCertificate() : std::nullopt;
    };
    const auto session = RKMControlSessionIdentifier::initWithString(course.stringValue());
    EXPECT_FALSE(ask(session));      // the fresh active identity needs no successor yet
    EXPECT_FALSE(ask(std::nullopt));

    // Staged half a year before the active one ends: the instructor gets exactly that certificate.
    auto record = manager->enrollmentRecordWithIdentifier(course)->copy();
    auto staged = *keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: next"));
    auto reference = *keychain()->addIdentity(*staged, OVKOrvelleKeychainGroupIdentifier);
    record->rollingCourseIdentitySet()->setStagedIdentityPersistentID(reference);
    ASSERT_TRUE(manager->upsertEnrollmentRecord(record, false));
    manager->setActiveUserIdentifier(std::nullopt);  // a re-evaluation that keeps the staged identity
    EXPECT_EQ(ask(session), staged->certificate()->dataRepresentation());
}

TEST_F(IdentityOperationTest, GeneratedIdentitiesParseBackAreNotStoredAndKeepTheirKeyPrivate) {
    std::optional<vorn::Error> error;
    EXPECT_FALSE(PUPGenerateIdentityOperation::validateRequest(generate(std::nullopt), error));
    EXPECT_EQ(error, QNDInvalidParameterError("request.commonName"));

    for (const std::string name : {"", "Lab laptop 3"}) {
        const auto before = keychainItems() + keychainItems(OVKOrvelleKeychainGroupIdentifier);
        vorn::LogSystem::setPrivateLoggingEnabled(true);
        vorn::LogCapture capture(vorn::LogLevel::Debug);
        auto operation = run<PUPGenerateIdentityOperation>(generate(name));
        ASSERT_EQ(operation->error(), std::nullopt) << name;
        auto result = std::dynamic_pointer_cast<OVKGenerateIdentityResultObject>(operation->resultObject());
        ASSERT_TRUE(result);
        auto identity = OVKIdentity::makeWithData(result->certificateData(), result->privateKeyData());
        ASSERT_TRUE(identity) << "the key belongs to the certificate";
        EXPECT_EQ(identity->certificate()->commonNames(), std::vector<std::string>{name});
        EXPECT_EQ(keychainItems() + keychainItems(OVKOrvelleKeychainGroupIdentifier), before);
        static const vorn::Logger log("com.quorvin.orvelle", "Operation");
        log.info("%@", *result);
        vorn::LogSystem::setPrivateLoggingEnabled(false);
        const auto key = ovk_hexString(result->privateKeyData());
        EXPECT_TRUE(capture.containsSubstring("privateKeyData=<private>"));
        for (const auto& message : capture.messages()) EXPECT_EQ(message.find(key.substr(0, 32)), std::string::npos) << message;
    }
}

TEST_F(IdentityOperationTest, TheDeviceManagementIdentityIsTheEnrolledOneOrSeventeen) {
    auto none = run<PUPFetchMDMIdentityOperation>(std::make_shared<OVKFetchMDMIdentityRequest>());
    EXPECT_EQ(none->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoIdentity));

    auto identity = *keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration("MDM device 42"));
    auto reference = *keychain()->addIdentity(*identity, "com.quorvin.managedconfiguration");
    ASSERT_TRUE(vorn::MCProfileConnection(vorn::MCProfileConnection::defaultStateFile()).setMDMIdentityPersistentID(reference));
    auto found = run<PUPFetchMDMIdentityOperation>(std::make_shared<OVKFetchMDMIdentityRequest>());
    auto result = std::dynamic_pointer_cast<OVKFetchMDMIdentityResultObject>(found->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->mdmIdentityPersistentID(), reference);
    EXPECT_EQ(result->mdmIdentityCommonName(), "MDM device 42");

    // A managed profile without a resource identity downloads with the device-management identity.
    setRegime({Type::Managed});
    EXPECT_EQ(manager->resourcePersistentID(), reference);
}

TEST_F(IdentityOperationTest, ACancelledDeviceManagementFetchEndsWithFourHundredFour) {
    auto operation = std::make_shared<PUPFetchMDMIdentityOperation>(std::make_shared<OVKFetchMDMIdentityRequest>(), context(), delegate);
    queue.addOperation(operation);
    operation->cancel();
    loop.runUntil([&] { return operation->isEnded(); }, 10.0);
    EXPECT_EQ(operation->error(), QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}

}  // namespace
