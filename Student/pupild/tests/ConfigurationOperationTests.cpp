#include "ConfigurationTestSupport.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPDaemon.h"
#include "PUPFetchAdHocConfigurationOperation.h"
#include "PUPFetchConfigurationTypeOperation.h"
#include "PUPFetchCoursesOperation.h"
#include "PUPFetchOrvelleConfigurationOperation.h"
#include "PUPFetchRestrictionsOperation.h"
#include "PUPSetAdHocConfigurationOperation.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeResultObject.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"

namespace {

using Type = PUPControlGroupEnrollmentRecord::Type;
using vorn::Dictionary;
using vorn::Value;

struct NullDelegate : PUPTaskOperationDelegate {
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
};

class ConfigurationOperationTest : public puptest::ConfigurationFixture {
protected:
    std::shared_ptr<NullDelegate> delegate = std::make_shared<NullDelegate>();
    QNDOperationQueue queue{"configuration"};
    std::shared_ptr<PUPDaemon> daemon;  // whose configuration interface the operations use

    void SetUp() override {
        ConfigurationFixture::SetUp();
        daemon = makeDaemon();
    }
    void TearDown() override {
        loop.runUntilIdle();
        daemon.reset();
        ConfigurationFixture::TearDown();
    }

    template <class Operation> std::shared_ptr<Operation> make(std::shared_ptr<vorn::Coding> request) {
        PUPTaskOperationContext::Parameters parameters;
        parameters.configurationManager = manager;
        parameters.configurationInterface = std::shared_ptr<OVKPupilDaemonKIPInterface>(daemon, daemon.get());
        return std::make_shared<Operation>(std::move(request), std::make_shared<PUPTaskOperationContext>(std::move(parameters)),
                                           delegate);
    }
    template <class Operation> std::shared_ptr<Operation> run(std::shared_ptr<vorn::Coding> request) {
        auto operation = make<Operation>(std::move(request));
        queue.addOperation(operation);
        loop.runUntilIdle();
        EXPECT_TRUE(operation->isEnded());
        return operation;
    }
    std::shared_ptr<OVKSetAdHocConfigurationRequest> setRequest(Dictionary configuration, bool merge) {
        auto request = std::make_shared<OVKSetAdHocConfigurationRequest>();
        request->setConfiguration(std::move(configuration));
        request->setMerge(merge);
        return request;
    }
};

const Dictionary kAdaLovelace{{kOVKAdHocConfigurationStudentGivenNameKey, "Ada"},
                              {kOVKAdHocConfigurationStudentFamilyNameKey, "Lovelace"}};

TEST_F(ConfigurationOperationTest, MergingKeepsTheDefaultInformationTheRequestDoesNotName) {
    setRegime({Type::AdHoc});
    ASSERT_TRUE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationEnabledKey, true},
                                                {kOVKAdHocConfigurationDefaultStudentInformationKey, Value(kAdaLovelace)}}));
    auto operation = run<PUPSetAdHocConfigurationOperation>(setRequest(
        {{kOVKAdHocConfigurationDefaultStudentInformationKey, Value(Dictionary{{kOVKAdHocConfigurationStudentGivenNameKey, "Augusta"}})}},
        true));
    EXPECT_EQ(operation->error(), std::nullopt);
    EXPECT_EQ(*manager->storedAdHocConfiguration().dictionary(kOVKAdHocConfigurationDefaultStudentInformationKey),
              (Dictionary{{kOVKAdHocConfigurationStudentGivenNameKey, "Augusta"},
                          {kOVKAdHocConfigurationStudentFamilyNameKey, "Lovelace"}}));
    EXPECT_TRUE(manager->storedAdHocConfiguration().boolValue(kOVKAdHocConfigurationEnabledKey));
}

TEST_F(ConfigurationOperationTest, MergingNothingReStoresTheConfigurationAndReEvaluates) {
    setRegime({Type::Managed});
    ASSERT_TRUE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationDefaultStudentInformationKey, Value(kAdaLovelace)}}));
    const auto before = manager->storedAdHocConfiguration();
    int updates = 0;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(
        PUPConfigurationManagerDidUpdateConfigurationNotificationName, nullptr, [&](const vorn::Notification&) { ++updates; });
    auto operation = run<PUPSetAdHocConfigurationOperation>(setRequest({}, true));
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(operation->error(), std::nullopt);
    EXPECT_EQ(updates, 1);
    // The managed regime's forced auto-assist and empty default information are not stored.
    EXPECT_EQ(manager->storedAdHocConfiguration(), before);
}

TEST_F(ConfigurationOperationTest, ReplacingStoresTheRequestAndAFailedWriteIsErrorSeven) {
    setRegime({Type::AdHoc});
    auto operation = run<PUPSetAdHocConfigurationOperation>(setRequest({{kOVKAdHocConfigurationEnabledKey, true}}, false));
    EXPECT_EQ(operation->error(), std::nullopt);
    auto stored = manager->storedAdHocConfiguration();
    stored.erase(kOVKAdHocConfigurationStudentIdentifierKey);  // the re-evaluation keeps its base identifier
    EXPECT_EQ(stored, (Dictionary{{kOVKAdHocConfigurationEnabledKey, true}}));

    ASSERT_TRUE(vorn::removeItem(root + "/users/student/Library/pupild"));
    ASSERT_TRUE(vorn::writeFileAtomically(root + "/users/student/Library/pupild", vorn::Data{1}));
    operation = run<PUPSetAdHocConfigurationOperation>(setRequest({}, false));
    EXPECT_EQ(operation->error(), OVKErrorWithCodeAndUserInfo(7));
}

TEST_F(ConfigurationOperationTest, ACancelledMergeEndsWithFourHundredFourAndWritesNothing) {
    setRegime({Type::AdHoc});
    const auto before = manager->storedAdHocConfiguration();
    auto operation = make<PUPSetAdHocConfigurationOperation>(setRequest({{kOVKAdHocConfigurationEnabledKey, true}}, true));
    queue.addOperation(operation);
    // Let it start and ask for the current configuration, then cancel before the answer comes.
    loop.runUntil([&] { return operation->isExecuting(); }, 10.0);
    operation->cancel();
    loop.runUntilIdle();
    EXPECT_EQ(operation->error(), QNDErrorWithCodeAndUserInfo(404));
    EXPECT_EQ(manager->storedAdHocConfiguration(), before);
}

TEST_F(ConfigurationOperationTest, FetchesAnswerTypeAdHocManagedConfigurationCoursesAndRestrictions) {
    auto type = run<PUPFetchConfigurationTypeOperation>(std::make_shared<OVKFetchConfigurationTypeRequest>());
    EXPECT_EQ(std::dynamic_pointer_cast<OVKFetchConfigurationTypeResultObject>(type->resultObject())->configurationType(), 0u);

    auto none = run<PUPFetchOrvelleConfigurationOperation>(std::make_shared<OVKFetchOrvelleConfigurationRequest>());
    auto empty = std::dynamic_pointer_cast<OVKFetchOrvelleConfigurationResultObject>(none->resultObject());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->configurationsByType().empty());
    EXPECT_FALSE(empty->configuration());

    setRegime({Type::Managed, Type::Managed, Type::AdHoc});  // the profile wins over the ad-hoc record
    const Dictionary profile = *manager->profileConfiguration();
    auto managed = run<PUPFetchOrvelleConfigurationOperation>(std::make_shared<OVKFetchOrvelleConfigurationRequest>());
    auto result = std::dynamic_pointer_cast<OVKFetchOrvelleConfigurationResultObject>(managed->resultObject());
    EXPECT_EQ(result->configuration(), profile);
    EXPECT_EQ(*result->configurationsByType().dictionary("1"), profile);

    auto adHoc = run<PUPFetchAdHocConfigurationOperation>(std::make_shared<OVKFetchAdHocConfigurationRequest>());
    auto reported = std::dynamic_pointer_cast<OVKFetchAdHocConfigurationResultObject>(adHoc->resultObject());
    EXPECT_EQ(reported->configuration(), manager->adHocConfiguration());

    auto courses = run<PUPFetchCoursesOperation>(std::make_shared<OVKFetchCoursesRequest>());
    EXPECT_EQ(std::dynamic_pointer_cast<OVKFetchCoursesResultObject>(courses->resultObject())->courses().size(), 2u);

    ASSERT_TRUE(features->setRestrictions({{"Features", Value(Dictionary{{KWFeatureOrvelleOpenURLAllowed, 2}})}}));
    auto restrictions = run<PUPFetchRestrictionsOperation>(std::make_shared<OVKFetchRestrictionsRequest>());
    auto values = std::dynamic_pointer_cast<OVKFetchRestrictionsResultObject>(restrictions->resultObject())->valuesByRestriction();
    EXPECT_EQ(values.integer(KWFeatureOrvelleOpenURLAllowed), 2);
    EXPECT_EQ(values.integer(KWFeatureOrvelleOpenAppAllowed), 0);
    EXPECT_EQ(values.size(), OVKFeatures::allOrvelleTopLevelRestrictions().size());
}

// There is one configuration interface, the daemon's: without it nothing answers in its place.
TEST_F(ConfigurationOperationTest, WithoutTheDaemonsInterfaceAdHocOperationsFailAndWriteNothing) {
    const auto before = manager->storedAdHocConfiguration();
    PUPTaskOperationContext::Parameters parameters;
    parameters.configurationManager = manager;
    auto context = std::make_shared<PUPTaskOperationContext>(std::move(parameters));
    auto set = std::make_shared<PUPSetAdHocConfigurationOperation>(setRequest({{kOVKAdHocConfigurationEnabledKey, true}}, false),
                                                                   context, delegate);
    auto fetch = std::make_shared<PUPFetchAdHocConfigurationOperation>(std::make_shared<OVKFetchAdHocConfigurationRequest>(),
                                                                       context, delegate);
    for (const std::shared_ptr<PUPTaskOperation>& operation : {std::shared_ptr<PUPTaskOperation>(set), std::shared_ptr<PUPTaskOperation>(fetch)}) {
        queue.addOperation(operation);
        loop.runUntilIdle();
        EXPECT_EQ(operation->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported)) << operation->name();
    }
    EXPECT_EQ(manager->storedAdHocConfiguration(), before);
}

TEST_F(ConfigurationOperationTest, FetchedCoursesAreTheRecordsCourses) {
    const vorn::Data anchor{0x30, 0x82, 0x01};
    auto user = [](const char* identifier, const char* name) {
        return Value(Dictionary{{kOVKEDUUserIdentifierKey, identifier}, {kOVKEDUUserNameKey, name}});
    };
    ASSERT_TRUE(manager->setProfileConfiguration(Dictionary{
        {kOVKEDUOrganizationUUIDKey, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {kOVKEDUSingleUserIdentifierKey, "student1"},
        {kOVKEDUUsersKey, vorn::Array{user("student1", "Ada Student"), user("Ms Smith", "Ms Smith")}},
        {kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey, vorn::Array{Value(anchor)}},
        {kOVKEDUGroupsKey, vorn::Array{Value(Dictionary{{kOVKEDUGroupNameKey, "Physics 4B"},
                                                        {kOVKEDUGroupDescriptionKey, "Waves and optics"},
                                                        {kOVKEDUGroupBeaconIDKey, 42},
                                                        {kOVKEDUGroupLeaderIdentifiersKey, vorn::Array{Value("Ms Smith")}},
                                                        {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{Value("student1")}}})}}}));
    auto fetched = run<PUPFetchCoursesOperation>(std::make_shared<OVKFetchCoursesRequest>());
    auto result = std::dynamic_pointer_cast<OVKFetchCoursesResultObject>(fetched->resultObject());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->courses().size(), 1u);
    const auto& course = *result->courses().front();
    EXPECT_EQ(course.courseName(), "Physics 4B");
    EXPECT_EQ(course.courseDescription(), "Waves and optics");
    ASSERT_TRUE(course.courseUser());
    EXPECT_EQ(course.courseUser()->userIdentifier(), "student1");
    EXPECT_TRUE(course.instructorsByIdentifier().contains("Ms Smith"));
    EXPECT_EQ(course.trustedCertificatePersistentIDs(), std::vector<vorn::Data>{anchor});
    EXPECT_FALSE(course.mustRequestUnenroll());
}

TEST_F(ConfigurationOperationTest, RequestsOfAnotherClassAreRefusedInEachOperationsDomain) {
    auto wrong = std::make_shared<OVKEmptyRequest>();
    std::optional<vorn::Error> error;
    using Validate = bool (*)(const std::shared_ptr<vorn::Coding>&, std::optional<vorn::Error>&);
    const std::pair<Validate, vorn::Error> cases[] = {
        {&PUPFetchConfigurationTypeOperation::validateRequest, OVKInvalidParameterError("request")},
        {&PUPFetchAdHocConfigurationOperation::validateRequest, OVKInvalidParameterError("request")},
        {&PUPSetAdHocConfigurationOperation::validateRequest, OVKInvalidParameterError("request")},
        {&PUPFetchOrvelleConfigurationOperation::validateRequest, OVKInvalidParameterError("request")},
        {&PUPFetchCoursesOperation::validateRequest, OVKInvalidParameterError("request")},
        {&PUPFetchRestrictionsOperation::validateRequest, QNDInvalidParameterError("request")},
    };
    for (const auto& [validate, expected] : cases) {
        error.reset();
        EXPECT_FALSE(validate(wrong, error));
        EXPECT_EQ(error, expected);
    }
}

}  // namespace

#include "PUPFetchAndSetManagedConfigurationOperation.h"
#include "PUPProfileConfigurationPipeline.h"

namespace {

TEST_F(ConfigurationOperationTest, TheProfilePipelineEndsItsFetchWithErrorOneHundredTwelve) {
    PUPProfileConfigurationPipeline pipeline(manager);
    auto operation = std::make_shared<PUPFetchAndSetManagedConfigurationOperation>(manager);
    pipeline.configurationQueue()->addOperation(operation);
    pipeline.fetchAndSetManagedConfiguration();
    loop.runUntilIdle();
    EXPECT_EQ(operation->error(), OVKErrorWithCodeAndUserInfo(112));
    EXPECT_FALSE(operation->resultObject());
}

}  // namespace
