#include "AskTestSupport.h"
#include "ConfigurationTestSupport.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPFeature.h"
#include "PUPFeatureFactory.h"
#include "PUPFetchCoursePermissionsOperation.h"
#include "PUPSetCoursePermissionOperation.h"
#include "PUPTokenAuthenticationProtocol.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"

namespace {

using Type = PUPControlGroupEnrollmentRecord::Type;
using vorn::Dictionary;
using vorn::Value;
using puptest::SetAuthenticator;

struct NullDelegate : PUPTaskOperationDelegate {
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
};

class CoursePermissionTest : public puptest::ConfigurationFixture {
protected:
    std::shared_ptr<SetAuthenticator> tokens = std::make_shared<SetAuthenticator>();
    std::shared_ptr<NullDelegate> delegate = std::make_shared<NullDelegate>();
    QNDOperationQueue queue{"permissions"};
    int permissionPosts = 0;
    vorn::NotificationCenter::ObserverToken observer;

    void SetUp() override {
        ConfigurationFixture::SetUp();
        loop.runUntilIdle();  // the manager's own post after its first evaluation is not counted
        observer = vorn::NotificationCenter::defaultCenter().addObserver(
            OVKStudentPermissionsDidChangeNotificationName, nullptr, [this](const vorn::Notification&) { ++permissionPosts; });
    }
    void TearDown() override {
        vorn::NotificationCenter::defaultCenter().removeObserver(observer);
        ConfigurationFixture::TearDown();
    }

    std::shared_ptr<PUPControlGroupEnrollmentRecord> course(Type type) {
        auto record = setRegime({type}).at(0);
        loop.runUntilIdle();
        permissionPosts = 0;  // the defaults the re-evaluation wrote are not counted
        return record;
    }
    void restrict(Dictionary featureTypes) { ASSERT_TRUE(features->setRestrictions({{"Features", Value(featureTypes)}})); }

    template <class Operation> std::shared_ptr<Operation> run(std::shared_ptr<vorn::Coding> request) {
        PUPTaskOperationContext::Parameters parameters;
        parameters.configurationManager = manager;
        parameters.tokenAuthenticator = tokens;
        auto operation = std::make_shared<Operation>(std::move(request),
                                                     std::make_shared<PUPTaskOperationContext>(std::move(parameters)), delegate);
        queue.addOperation(operation);
        loop.runUntilIdle();
        EXPECT_TRUE(operation->isEnded());
        return operation;
    }
    std::optional<vorn::Error> set(const std::optional<RKMControlGroupIdentifier>& courseIdentifier, const std::string& feature,
                                   std::uint64_t permission) {
        auto request = std::make_shared<OVKSetCoursePermissionRequest>();
        request->setCourseIdentifier(courseIdentifier);
        request->setFeature(feature);
        request->setPermission(permission);
        return run<PUPSetCoursePermissionOperation>(request)->error();
    }
    OVKFeaturePermissionsByFeature fetch(const std::optional<RKMControlGroupIdentifier>& courseIdentifier = std::nullopt) {
        auto request = std::make_shared<OVKFetchCoursePermissionsRequest>();
        request->setCourseIdentifier(courseIdentifier);
        auto operation = run<PUPFetchCoursePermissionsOperation>(request);
        auto result = std::dynamic_pointer_cast<OVKFetchCoursePermissionsResultObject>(operation->resultObject());
        return result ? result->permissionsByFeature() : OVKFeaturePermissionsByFeature{};
    }
};

TEST_F(CoursePermissionTest, ThePermissionFollowsRestrictionForceRecordSupervisionAndTheStoredValue) {
    enum Record { None, Managed, AdHoc, Roster };
    constexpr std::int64_t kUnset = -1;
    struct Row {
        const char* name;
        const char* feature;
        bool restricted;
        std::int64_t forceType;  // the force key's bool type, or kUnset
        Record record;
        bool supervised;
        std::int64_t stored;  // permission stored by the student (or the manager), or kUnset
        std::uint64_t permission;
        std::optional<std::int64_t> error;
        bool modifiable;
    };
    const char* url = KWFeatureOrvelleOpenURLAllowed;
    const char* lock = KWFeatureOrvelleLockDeviceAllowed;
    const std::vector<Row> rows = {
        {"never set: allowed after asking", lock, false, kUnset, AdHoc, false, kUnset, 3, std::nullopt, true},
        {"stored allowed", url, false, kUnset, AdHoc, false, 1, 1, std::nullopt, true},
        {"stored never", url, false, kUnset, AdHoc, false, 0, 0, OVKErrorCodeFeatureNotAllowed, true},
        {"ask without allow reads as never", url, false, kUnset, AdHoc, false, 2, 0, OVKErrorCodeFeatureNotAllowed, true},
        {"restricted beats force", lock, true, 1, AdHoc, false, 1, 0, OVKErrorCodeFeatureRestricted, false},
        {"lock forced by an explicit yes", lock, false, 1, AdHoc, false, 0, 1, std::nullopt, false},
        {"lock force key no: the stored value", lock, false, 2, AdHoc, false, 3, 3, std::nullopt, true},
        {"force key means nothing to other features", url, false, 1, AdHoc, false, 0, 0, OVKErrorCodeFeatureNotAllowed,
         true},
        {"roster on a supervised device", url, false, kUnset, Roster, true, 0, 1, std::nullopt, false},
        {"roster unsupervised: the stored value", url, false, kUnset, Roster, false, 0, 0, OVKErrorCodeFeatureNotAllowed,
         true},
        {"supervision alone forces nothing", url, false, kUnset, AdHoc, true, 3, 3, std::nullopt, true},
        {"managed: scoped value, never modifiable", url, false, kUnset, Managed, false, 1, 1, std::nullopt, false},
        {"device-wide", url, false, kUnset, None, false, 3, 3, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(vorn::removeItem(root + "/features"));
        features = std::make_shared<OVKFeatureDataStore_Vorn>(root + "/features");
        manager = makeManager();
        Dictionary restricted;
        if (row.restricted) restricted.set(row.feature, OVKFeatureBoolTypeNo);
        if (row.forceType != kUnset) restricted.set(KWFeatureOrvelleUnpromptedAppAndDeviceLockForced, row.forceType);
        restrict(restricted);
        cloud->setSupervised(row.supervised);
        std::shared_ptr<PUPControlGroupEnrollmentRecord> record;
        if (row.record != None)
            record = course(row.record == Managed ? Type::Managed : row.record == AdHoc ? Type::AdHoc : Type::SchoolRoster);
        else
            setRegime({});
        auto feature = std::dynamic_pointer_cast<PUPFeature>(PUPFeatureFactory::featureForOVKFeature(row.feature, record, manager));
        ASSERT_TRUE(feature);
        if (row.stored != kUnset) feature->setPermission(std::uint64_t(row.stored));

        std::optional<vorn::Error> error;
        EXPECT_EQ(feature->permissionWithError(error), row.permission);
        EXPECT_EQ(error ? std::optional<std::int64_t>(error->code) : std::nullopt, row.error);
        if (error) {
            EXPECT_EQ(error->domain, OVKErrorDomain);
        }
        EXPECT_EQ(feature->isModifiable(), row.modifiable);

        // The fetch reports the same, errors dropped.
        auto reported = fetch(record ? std::optional(record->groupIdentifier()) : std::nullopt);
        ASSERT_TRUE(reported.count(row.feature));
        EXPECT_EQ(reported[row.feature]->permission(), row.permission);
        EXPECT_EQ(reported[row.feature]->isModifiable(), row.modifiable);
    }
}

TEST_F(CoursePermissionTest, WhatTheStudentSetsForACourseIsWhatIsReadBack) {
    auto record = course(Type::AdHoc);
    for (std::uint64_t permission : {1u, 0u, 3u}) {
        SCOPED_TRACE(permission);
        EXPECT_EQ(set(record->groupIdentifier(), KWFeatureOrvelleOpenAppAllowed, permission), std::nullopt);
        EXPECT_EQ(fetch(record->groupIdentifier())[KWFeatureOrvelleOpenAppAllowed]->permission(), permission);
        EXPECT_EQ(fetch()[KWFeatureOrvelleOpenAppAllowed]->permission(), permission);  // any visible course
    }
}

TEST_F(CoursePermissionTest, AskingFirstWithdrawsTheFeaturesConsentTokensInEverySession) {
    auto record = course(Type::AdHoc);
    const std::string url = KWFeatureOrvelleOpenURLAllowed;
    const std::set<std::string> held = {"S1", "S1-" + url, "S-2-" + url, "S1-" + std::string(KWFeatureOrvelleOpenAppAllowed)};
    struct Step {
        const char* name;
        std::uint64_t permission;
        bool withdraws;
        int posts;
    };
    const Step steps[] = {
        {"the default, allowed, again: nothing at all", 1, false, 0},
        {"to never", 0, false, 1},
        {"same value: nothing at all", 0, false, 0},
        {"to allowed", 1, false, 1},
        {"to ask first", 3, true, 1},
        {"ask first again: nothing", 3, false, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        tokens->tokens = held;
        permissionPosts = 0;
        EXPECT_EQ(set(record->groupIdentifier(), url, step.permission), std::nullopt);
        EXPECT_EQ(permissionPosts, step.posts);
        auto expected = held;
        if (step.withdraws) expected = {"S1", "S1-" + std::string(KWFeatureOrvelleOpenAppAllowed)};
        EXPECT_EQ(tokens->tokens, expected);
    }
}

TEST_F(CoursePermissionTest, RefusedRequestsChangeNothing) {
    auto managed = course(Type::Managed);
    const RKMControlGroupIdentifier unknown(vorn::UUID::random(), 1);
    tokens->tokens = {"S1-" + std::string(KWFeatureOrvelleOpenURLAllowed)};

    auto notModifiable = set(managed->groupIdentifier(), KWFeatureOrvelleOpenURLAllowed, 3);
    ASSERT_TRUE(notModifiable);
    EXPECT_EQ(*notModifiable, OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotModifiable,
                                                          {{kOVKFeatureErrorKey, KWFeatureOrvelleOpenURLAllowed}}));
    auto missing = set(unknown, KWFeatureOrvelleOpenURLAllowed, 3);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, unknown.stringValue()}}));
    EXPECT_EQ(tokens->tokens.size(), 1u);
    EXPECT_EQ(permissionPosts, 0);

    std::optional<vorn::Error> error;
    auto noFeature = std::make_shared<OVKSetCoursePermissionRequest>();
    noFeature->setPermission(1);
    EXPECT_FALSE(PUPSetCoursePermissionOperation::validateRequest(noFeature, error));
    EXPECT_EQ(error, QNDInvalidParameterError("request.feature"));
    auto noPermission = std::make_shared<OVKSetCoursePermissionRequest>();
    noPermission->setFeature(KWFeatureOrvelleOpenURLAllowed);
    EXPECT_FALSE(PUPSetCoursePermissionOperation::validateRequest(noPermission, error));
    EXPECT_EQ(error, QNDInvalidParameterError("request.permission"));
    EXPECT_FALSE(PUPSetCoursePermissionOperation::validateRequest(std::make_shared<OVKFetchCoursePermissionsRequest>(), error));
    EXPECT_EQ(error, OVKInvalidParameterError("request"));
    EXPECT_FALSE(PUPFetchCoursePermissionsOperation::validateRequest(noFeature, error));
    EXPECT_EQ(error, OVKInvalidParameterError("request"));

    auto request = std::make_shared<OVKFetchCoursePermissionsRequest>();
    request->setCourseIdentifier(unknown);
    EXPECT_EQ(run<PUPFetchCoursePermissionsOperation>(request)->error(),
              OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, unknown.stringValue()}}));
}

TEST_F(CoursePermissionTest, WithoutAVisibleCourseTheDevicePermissionsAreReported) {
    setRegime({});
    auto device = PUPFeature(KWFeatureOrvelleOpenAppAllowed, nullptr, std::nullopt, features, cloud.get());
    device.setPermission(1);
    auto reported = fetch();
    EXPECT_EQ(reported.size(), OVKFeatures::allOrvelleOVKFeatures().size());
    EXPECT_EQ(reported[KWFeatureOrvelleOpenAppAllowed]->permission(), 1u);
    EXPECT_TRUE(reported[KWFeatureOrvelleOpenAppAllowed]->isModifiable());
}

TEST_F(CoursePermissionTest, FeaturesCompareByNameRecordAndForceKeyAndDescribeThemselves) {
    auto record = course(Type::AdHoc);
    PUPFeature a(KWFeatureOrvelleLockDeviceAllowed, record, KWFeatureOrvelleUnpromptedAppAndDeviceLockForced, features);
    PUPFeature b(KWFeatureOrvelleLockDeviceAllowed, record, KWFeatureOrvelleUnpromptedAppAndDeviceLockForced);
    PUPFeature c(KWFeatureOrvelleLockDeviceAllowed, record);
    EXPECT_TRUE(a.isEqualToFeature(b));  // the data store is not compared
    EXPECT_FALSE(a.isEqualToFeature(c));
    EXPECT_FALSE(a.isEqualToFeature(PUPFeature(KWFeatureOrvelleLockDeviceAllowed)));
    EXPECT_NE(a.description().find("feature = OrvelleLockDeviceAllowed, permission = 3 (allowed = YES, ask = YES)"),
              std::string::npos);
}

}  // namespace

namespace {

class CourseDefaultsTest : public CoursePermissionTest {};

TEST_F(CourseDefaultsTest, AManagedCourseGetsEveryFeatureAllowedByItsReEvaluation) {
    auto managed = course(Type::Managed);
    auto reported = fetch(managed->groupIdentifier());
    for (const auto& feature : OVKFeatures::allOrvelleOVKFeatures()) {
        ASSERT_TRUE(reported.count(feature)) << feature;
        EXPECT_EQ(reported[feature]->permission(), 1u) << feature;
        EXPECT_FALSE(reported[feature]->isModifiable()) << feature;
    }
    bool ask = true;
    EXPECT_EQ(features->effectiveValueForSetting(KWFeatureUnpromptedRemoteScreenObservationForced,
                                                 managed->groupIdentifier().stringValue(), &ask),
              OVKFeatureBoolTypeYes);
}

TEST_F(CourseDefaultsTest, AStudentsChoiceForAnAdHocCourseOutlastsEveryReEvaluation) {
    auto adHoc = course(Type::AdHoc);
    auto reported = fetch(adHoc->groupIdentifier());
    EXPECT_EQ(reported[KWFeatureOrvelleOpenAppAllowed]->permission(), 1u);  // the default
    EXPECT_EQ(reported[KWFeatureOrvelleOpenURLAllowed]->permission(), 1u);
    EXPECT_EQ(reported[KWFeatureOrvelleLockDeviceAllowed]->permission(), 3u);  // no default: ask first

    ASSERT_EQ(set(adHoc->groupIdentifier(), KWFeatureOrvelleOpenAppAllowed, 0), std::nullopt);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        manager->updateEffectiveConfiguration();
        manager->waitForProfiledUpdates();
        EXPECT_EQ(fetch(adHoc->groupIdentifier())[KWFeatureOrvelleOpenAppAllowed]->permission(), 0u);
    }
    manager = makeManager();  // and after a restart
    EXPECT_EQ(fetch(adHoc->groupIdentifier())[KWFeatureOrvelleOpenAppAllowed]->permission(), 0u);
    EXPECT_EQ(fetch(adHoc->groupIdentifier())[KWFeatureOrvelleOpenURLAllowed]->permission(), 1u);
}

}  // namespace
