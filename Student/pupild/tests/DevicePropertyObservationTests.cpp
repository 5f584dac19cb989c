// The device's counted observation, the Streva browse and the identifiers;
// the property operations and the daemon's pushes, screen observers and
// entitlement gate over real local sessions.
#include "DaemonTestSupport.h"
#include "DeviceTestSupport.h"

#include "PUPDevice.h"
#include "PUPDeviceIdentifierProvider.h"
#include "PUPDevice_Vorn.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPFetchDevicePropertiesOperation.h"
#include "PUPStaticPropertyProvider.h"
#include "PUPActivityUI.h"
#include "DeviceServices/DSStatusBarServer.h"
#include "PUPEventRecorder.h"
#include "PUPInMemoryEventStore.h"
#include "PUPSystemClockDateProvider.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFetchSupportedDevicePropertiesRequest.h"
#include "OrvelleKit/OVKFetchSupportedDevicePropertiesResultObject.h"
#include "OrvelleKit/RKMDevicePropertyNotificationSubscriptionRequest.h"
#include "OrvelleKit/RKMFetchDevicePropertiesRequest.h"
#include "OrvelleKit/RKMFetchDevicePropertiesResultObject.h"
#include "Quendle/QNDError.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "PUPRollingCourseIdentitySet.h"

namespace {

using puptest::DaemonFixture;

// A live provider that counts its begins and ends and sets a value at begin.
class CountingProvider : public PUPDevicePropertyProvider {
public:
    int begins = 0, ends = 0;
    std::string key() const override { return OVKDeviceNameKey; }
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override { ++begins; setValue("Room 4"); }
    void endUpdating() override { ++ends; }
};

using DeviceFixture = puptest::TemporaryRootFixture;

TEST_F(DeviceFixture, TwoStartsAndOneStopKeepObservingAndTheLastStopClearsEveryValue) {
    auto live = std::make_shared<CountingProvider>();
    auto fixed = std::make_shared<PUPStaticPropertyProvider>(OVKDevicePlatformKey, std::int64_t(1));
    auto device = std::make_shared<PUPDevice>("device", PUPDevice::ProviderList{live, fixed});
    std::vector<vorn::Value> seen;  // what another observer of the device (the event recorder) sees
    static int context;
    device->property(OVKDevicePlatformKey).addObserver(&context, vorn::ObservingOptions::New, [&](const auto& c) {
        seen.push_back(*c.newValue);
    });

    device->startObservingChanges();
    EXPECT_EQ(device->valueForKey(OVKDeviceNameKey), vorn::Value("Room 4"));  // copied at once
    EXPECT_EQ(device->valueForKey(OVKDevicePlatformKey), vorn::Value(1));
    device->startObservingChanges();
    device->stopObservingChanges();
    EXPECT_TRUE(device->isObserving());
    EXPECT_EQ(live->begins, 1);
    EXPECT_EQ(live->ends, 0);
    device->stopObservingChanges();
    EXPECT_EQ(live->ends, 1);
    EXPECT_TRUE(device->valueForKey(OVKDeviceNameKey).isNull());
    EXPECT_EQ(device->valueForKey(OVKDevicePlatformKey), vorn::Value(0));
    EXPECT_EQ(seen, (std::vector<vorn::Value>{vorn::Value(1), vorn::Value(0)}));
}

TEST_F(DeviceFixture, BrowsingKeepsRoutesFiveSecondsAfterTheLastRequest) {
    vorn::Dictionary speaker{{vorn::kDSRouteUIDKey, "SPK"}, {vorn::kDSRouteNameKey, "Speaker"}, {vorn::kDSRouteSupportsWirelessDisplayKey, true}};
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSRoutesKey, vorn::Array{speaker, speaker}}}, false));
    auto device = std::make_shared<PUPDevice>("device", PUPDevice::ProviderList{});
    device->browseForPickableStrevaRoutes();
    ASSERT_TRUE(device->availableStrevaRoutes.get());
    EXPECT_EQ(device->availableStrevaRoutes.get()->size(), 2u);  // the route and its screen, each once
    loop.advanceBy(2.0);
    device->browseForPickableStrevaRoutes();
    loop.advanceBy(2.0);
    device->browseForPickableStrevaRoutes();
    loop.advanceBy(4.9);
    EXPECT_TRUE(device->availableStrevaRoutes.get());
    loop.advanceBy(0.1);
    EXPECT_FALSE(device->availableStrevaRoutes.get());
    EXPECT_FALSE(device->isBrowsingForStrevaRoutes());
}

TEST_F(DeviceFixture, WithoutASerialNumberTheIdentifierIsKeptAcrossRuns) {
    auto defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs");
    PUPDeviceIdentifierProvider first(defaults), second(*vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs"));
    EXPECT_EQ(first.serialNumberProvider()->value(), vorn::Value("Unknown"));
    EXPECT_EQ(first.deviceIdentifierProvider()->value(), second.deviceIdentifierProvider()->value());

    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSSerialNumberKey, "F4K3SER1AL"}}, false));
    PUPDeviceIdentifierProvider serial(defaults);
    EXPECT_EQ(serial.deviceIdentifierProvider()->value(), vorn::Value("F4K3SER1AL"));
    EXPECT_EQ(serial.serialNumberProvider()->value(), vorn::Value("F4K3SER1AL"));
}

TEST_F(DeviceFixture, ThePlatformListHasThirtyThreeKeysEachOnce) {
    const auto& list = PUPDevice_Vorn::providers();
    std::set<std::string> keys;
    for (const auto& provider : list) keys.insert(provider->key());
    EXPECT_EQ(list.size(), 33u);
    EXPECT_EQ(keys.size(), 33u);
    auto trusted = PUPDevice::trustedExchangeIdentifierProvider()->value();
    ASSERT_TRUE(trusted.asString());
    EXPECT_TRUE(vorn::UUID::fromString(*trusted.asString()));
}

struct NoDelegate : PUPTaskOperationDelegate {
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
};

TEST_F(DeviceFixture, TheStagedIdentitysFingerprintIsReadOnceAndThenComesFromTheCache) {
    OVKKeychainProvider::sharedProvider().reset();
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    ASSERT_TRUE(keychain);
    auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: staged"));
    ASSERT_TRUE(identity);
    auto reference = keychain->addIdentity(**identity, OVKOrvelleKeychainGroupIdentifier);
    ASSERT_TRUE(reference);
    auto course = RKMControlGroupIdentifier(vorn::UUID::random(), 3);
    auto record = std::make_shared<PUPControlGroupEnrollmentRecord>(course, PUPControlGroupEnrollmentRecord::AdHoc);
    record->setRollingCourseIdentitySet(std::make_shared<PUPRollingCourseIdentitySet>(std::nullopt, *reference, std::nullopt, course));
    PUPTaskOperationContext::Parameters p;
    p.enrollmentRecord = record;
    p.keychain = keychain;
    auto delegate = std::make_shared<NoDelegate>();
    auto operation = std::make_shared<PUPFetchDevicePropertiesOperation>(std::make_shared<RKMFetchDevicePropertiesRequest>(),
                                                                         std::make_shared<PUPTaskOperationContext>(std::move(p)), delegate);
    auto& cache = PUPFetchDevicePropertiesOperation::fingerprintsByPersistentIDCache();
    cache.entries.clear();
    auto misses = cache.misses, hits = cache.hits;
    auto fingerprint = operation->valueForUserPropertyKey(OVKDeviceStagedAdHocIdentityFingerprintKey);
    EXPECT_EQ(fingerprint, vorn::Value((*identity)->certificate()->fingerprint()));
    ASSERT_TRUE(keychain->removeItemWithPersistentID(*reference));
    EXPECT_EQ(operation->valueForUserPropertyKey(OVKDeviceStagedAdHocIdentityFingerprintKey), fingerprint);  // no keychain read
    EXPECT_EQ(cache.misses - misses, 1u);
    EXPECT_EQ(cache.hits - hits, 1u);
    cache.entries.clear();
    EXPECT_TRUE(operation->valueForUserPropertyKey(OVKDeviceStagedAdHocIdentityFingerprintKey).isNull());  // gone: null, nothing cached
    EXPECT_TRUE(cache.entries.empty());
    OVKKeychainProvider::sharedProvider().reset();
}

// MARK: - Operations and pushes

struct Pushes : QNDClientSessionDelegate {
    std::vector<vorn::Dictionary> properties;
    std::vector<vorn::Dictionary> observers;
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name, const vorn::Dictionary& userInfo) override {
        if (name == RKMDevicePropertiesDidChangeNotificationName) properties.push_back(userInfo);
        if (name == OVKScreenObservingInstructorsDidChangeNotificationName) observers.push_back(userInfo);
    }
    void clientSessionDidInvalidate(QNDClientSession&, const vorn::Error&) override {}
};

class PropertyDaemon : public DaemonFixture {
protected:
    void SetUp() override {
        DaemonFixture::SetUp();
        grantAccessToThisProcess({{kPUPAccessEntitlement, true}, {kPUPDevicePropertyAccessEntitlement, true}});
    }
    void TearDown() override {
        DaemonFixture::TearDown();
        loop.runUntilIdle();  // the stops of the sessions' tokens
        EXPECT_FALSE(PUPDevice::currentDevice()->isObserving()) << "every start has its stop";
    }
    std::shared_ptr<puptest::Client> connectWithPushes(const std::string& session, std::shared_ptr<Pushes> pushes) {
        auto client = connectLocal({{OVKTaskClientSessionIdentifierUserInfoKey, session}});
        client->session->setDelegate(pushes);
        return client;
    }
    std::shared_ptr<puptest::Client> connectClient() {
        auto client = connectLocal();
        client->session->setResultClasses(OVKResultObject::registeredClasses());
        return client;
    }
    std::shared_ptr<RKMFetchDevicePropertiesRequest> fetchRequest(std::optional<std::vector<std::string>> keys) {
        auto request = std::make_shared<RKMFetchDevicePropertiesRequest>();
        request->setPropertyKeys(std::move(keys));
        return request;
    }
    std::shared_ptr<QNDClientRequestOperation> subscribe(puptest::Client& client, std::vector<std::string> keys) {
        auto request = std::make_shared<RKMDevicePropertyNotificationSubscriptionRequest>();
        request->setPropertyKeys(keys);
        auto operation = client.session->enqueuedOperationForRequest(request);
        EXPECT_TRUE(pumpUntil([&] {
            auto server = serverSessionOf(client);
            auto context = server ? daemon->subscriptionContextForSession(server->sessionUUID()) : nullptr;
            return context && context->containsPropertyKey(keys.front());
        }));
        loop.runUntil([] { return false; }, 0.2);  // a second subscription of a key already counted
        return operation;
    }
    const std::string courseC = "6A1B1A7E-0000-4000-8000-00000000000C:0001";
    const std::string courseD = "6A1B1A7E-0000-4000-8000-00000000000D:0001";
};

TEST_F(PropertyDaemon, FetchAnswersValuesAndAnErrorForAnUnknownKey) {
    auto client = connectClient();
    auto fetched = send(*client, fetchRequest(std::vector<std::string>{OVKDeviceBatteryLevelKey, "bogus", OVKDeviceNameKey,
                                                                       OVKDeviceManagementLockPasscodeKey}));
    auto result = std::dynamic_pointer_cast<RKMFetchDevicePropertiesResultObject>(fetched->resultObject());
    ASSERT_TRUE(result) << (fetched->error() ? fetched->error()->description() : "");
    EXPECT_TRUE(result->valuesByPropertyKey().contains(OVKDeviceBatteryLevelKey));
    EXPECT_TRUE(result->valuesByPropertyKey().contains(OVKDeviceNameKey));
    EXPECT_FALSE(result->valuesByPropertyKey().find(OVKDeviceNameKey)->isNull());  // read while observing, not the idle none
    EXPECT_TRUE(result->valuesByPropertyKey().find(OVKDeviceManagementLockPasscodeKey)->isNull());  // a secret
    ASSERT_EQ(result->errorsByPropertyKey().size(), 1u);
    auto error = vorn::Error::fromDictionary(*result->errorsByPropertyKey().dictionary("bogus"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(QNDErrorDomain, QNDErrorCodeInvalidParameter));
    EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), "propertyName");
    loop.runUntilIdle();
}

TEST_F(PropertyDaemon, FreeSpaceIsComputedAtTheFetchNotAtTheStartOfObservation) {
    auto client = connectClient();  // its session keeps the device observing: the device's copy is taken now
    auto keys = std::vector<std::string>{OVKDeviceAvailableBytesKey};
    auto before = std::dynamic_pointer_cast<RKMFetchDevicePropertiesResultObject>(send(*client, fetchRequest(keys))->resultObject());
    ASSERT_TRUE(before);
    EXPECT_GT(before->valuesByPropertyKey().integer(OVKDeviceAvailableBytesKey), 0);
    // A volume without free space (statvfs of /proc has none).
    auto settings = vorn::UserDefaults::makeForSystem(vorn::kDSPreferencesDomain);
    ASSERT_TRUE(settings);
    ASSERT_TRUE((*settings)->setObject(vorn::Value("/proc"), vorn::kDSDataVolumePathKey));
    auto after = std::dynamic_pointer_cast<RKMFetchDevicePropertiesResultObject>(send(*client, fetchRequest(keys))->resultObject());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->valuesByPropertyKey().integer(OVKDeviceAvailableBytesKey), 0);
}

TEST_F(PropertyDaemon, AnEmptyKeyListIsValidAndAnAbsentOneIsRefused) {
    auto client = connectClient();
    auto empty = std::dynamic_pointer_cast<RKMFetchDevicePropertiesResultObject>(
        send(*client, fetchRequest(std::vector<std::string>{}))->resultObject());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->valuesByPropertyKey().empty());
    EXPECT_TRUE(empty->errorsByPropertyKey().empty());
    auto absent = send(*client, fetchRequest(std::nullopt));
    ASSERT_TRUE(absent->error());
    EXPECT_TRUE(absent->error()->is(QNDErrorDomain, QNDErrorCodeInvalidParameter));
    EXPECT_EQ(absent->error()->userInfo.string(kQNDInvalidParameterErrorKey), "request.propertyKeys");
}

TEST_F(PropertyDaemon, SupportedKeysAre17LiveAnd16StaticInProviderOrder) {
    auto client = connectClient();
    auto result = std::dynamic_pointer_cast<OVKFetchSupportedDevicePropertiesResultObject>(
        send(*client, std::make_shared<OVKFetchSupportedDevicePropertiesRequest>())->resultObject());
    ASSERT_TRUE(result);
    const std::vector<std::string> live = {
        OVKDeviceNameKey, OVKDeviceSupervisedKey, OVKDeviceUserLocaleIdentifierKey, OVKDeviceActiveStrevaRouteKey,
        OVKDeviceAppLockedKey, OVKDeviceBatteryLevelKey, OVKDeviceChargingStateKey, OVKDeviceDisplaysKey,
        OVKDeviceInterfaceOrientationKey, OVKDeviceLockStateKey, OVKDeviceInstalledApplicationInfoKey,
        OVKDeviceDeviceOrientationKey, OVKDeviceAllOpenApplicationsKey, OVKDevicePasscodeEnabledKey, OVKDeviceScreenStateKey,
        OVKDeviceVolumeKey, OVKDeviceMutedKey};
    const std::vector<std::string> fixed = {
        OVKDeviceLoginStateKey, OVKDeviceSerialNumberKey, OVKDeviceTrustedExchangeIdentifierKey, OVKDeviceAvailableBytesKey,
        OVKDeviceDisplayWidthKey, OVKDeviceDisplayHeightKey, OVKDeviceDisplayBackingScaleFactorKey,
        OVKDeviceManagementLockPasscodeKey, OVKDeviceBuildVersionKey, OVKDeviceSystemVersionKey, OVKDeviceModelKey,
        OVKDevicePrimaryOpenApplicationKey, OVKDeviceSecondaryOpenApplicationKey, OVKDevicePlatformKey,
        OVKDeviceSystemNameKey, OVKDeviceEphemeralMultiUserKey};
    EXPECT_EQ(result->liveProperties(), live);
    EXPECT_EQ(result->staticProperties(), fixed);
}

TEST_F(PropertyDaemon, ALocalPeerWithoutTheEntitlementIsRefusedTheThreeOperations) {
    grantAccessToThisProcess({{kPUPAccessEntitlement, true}});
    auto client = connectClient();
    auto fetched = send(*client, fetchRequest(std::vector<std::string>{OVKDeviceNameKey}));
    ASSERT_TRUE(fetched->error());
    EXPECT_TRUE(fetched->error()->is(QNDErrorDomain, QNDErrorCodeNoOperation));
    auto supported = send(*client, std::make_shared<OVKFetchSupportedDevicePropertiesRequest>());
    ASSERT_TRUE(supported->error());
    EXPECT_FALSE(PUPDevice::currentDevice()->isObserving());
}

TEST_F(PropertyDaemon, PushesFollowSubscriptionsAndCourses) {
    auto c = std::make_shared<Pushes>(), d = std::make_shared<Pushes>();
    auto inC = connectWithPushes(courseC, c);
    auto inD = connectWithPushes(courseD, d);
    auto first = subscribe(*inC, {OVKDeviceStudentImageIdentifierKey});
    subscribe(*inD, {OVKDeviceStudentImageIdentifierKey});
    auto group = RKMControlGroupIdentifier::initWithString(courseC)->stringValue();

    struct Case { std::optional<std::string> course; bool toC, toD; } cases[] = {
        {group, true, false}, {std::nullopt, true, true}};
    for (const auto& k : cases) {
        auto cBefore = c->properties.size(), dBefore = d->properties.size();
        daemon->postDevicePropertyChangedNotification({{OVKDeviceStudentImageIdentifierKey, vorn::Value()}}, k.course);
        loop.runUntil([&] { return false; }, 0.2);
        EXPECT_EQ(c->properties.size() - cBefore, k.toC ? 1u : 0u);
        EXPECT_EQ(d->properties.size() - dBefore, k.toD ? 1u : 0u);
    }
    ASSERT_FALSE(c->properties.empty());
    EXPECT_TRUE(c->properties.back().find(OVKDeviceStudentImageIdentifierKey)->isNull());  // none is sent as null
}

TEST_F(PropertyDaemon, UserPropertiesReachTheirCourseAndAnInstructorsOnlyByImage) {
    auto a = std::make_shared<Pushes>(), b = std::make_shared<Pushes>();
    auto inA = connectWithPushes(courseC, a);
    auto inB = connectWithPushes(courseD, b);
    std::vector<std::string> keys{OVKDeviceStudentImageIdentifierKey, OVKDeviceInstructorImageIdentifierKey, "givenName"};
    subscribe(*inA, keys);
    subscribe(*inB, keys);
    auto course = RKMControlGroupIdentifier::initWithString(courseC)->stringValue();
    auto post = [&](bool student, vorn::Dictionary properties) {
        vorn::NotificationCenter::defaultCenter().post(PUPUserPropertiesDidChangeNotificationName, nullptr,
                                                       {{"CourseIdentifier", course}, {"UserIsStudent", student},
                                                        {"PropertiesByKey", std::move(properties)}});
    };
    post(true, {{"imageIdentifier", "IMG-1"}});
    post(false, {{"givenName", "Grace"}, {"imageIdentifier", "IMG-2"}});
    ASSERT_TRUE(pumpUntil([&] { return a->properties.size() == 2; }));
    loop.runUntil([] { return false; }, 0.2);
    ASSERT_EQ(a->properties.size(), 2u);
    EXPECT_EQ(a->properties[0].string(OVKDeviceStudentImageIdentifierKey), "IMG-1");
    EXPECT_EQ(a->properties[1].string(OVKDeviceInstructorImageIdentifierKey), "IMG-2");
    EXPECT_TRUE(b->properties.empty());
}

TEST_F(PropertyDaemon, ActiveCoursesArePostedWithTheValuesOfWhenThePostRuns) {
    std::vector<vorn::Dictionary> posts;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(
        OVKActiveStudentCoursesDidChangeNotificationName, nullptr, [&](const vorn::Notification& n) { posts.push_back(n.userInfo); });
    auto client = connectLocal();
    ASSERT_TRUE(pumpUntil([&] { return !posts.empty(); }));
    EXPECT_TRUE(posts.back().array(OVKActiveStudentCourseIdentifierStringsUserInfoKey));
    EXPECT_TRUE(posts.back().array(OVKActiveInstructorIdentifiersUserInfoKey));
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PropertyDaemon, TwoSubscriptionsOfOneSessionOneCancelledKeepTheKeyAndACancelEndsWith404Once) {
    auto pushes = std::make_shared<Pushes>();
    auto client = connectWithPushes(courseC, pushes);
    auto first = subscribe(*client, {OVKDeviceVolumeKey});
    auto second = subscribe(*client, {OVKDeviceVolumeKey});
    auto uuid = serverSessionOf(*client)->sessionUUID();
    first->cancel();
    first->cancel();
    ASSERT_TRUE(pumpUntil([&] { return first->isEnded(); }));
    ASSERT_TRUE(first->error());
    EXPECT_TRUE(first->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    ASSERT_TRUE(daemon->subscriptionContextForSession(uuid));
    daemon->postDevicePropertyChangedNotification({{OVKDeviceVolumeKey, 0.5}}, std::nullopt);
    EXPECT_TRUE(pumpUntil([&] { return pushes->properties.size() == 1; }));
    second->cancel();
    ASSERT_TRUE(pumpUntil([&] { return second->isEnded(); }));
    loop.runUntilIdle();
    EXPECT_FALSE(daemon->subscriptionContextForSession(uuid));
}

TEST_F(PropertyDaemon, SteadyScreenshotsKeepOneSessionObservingAndOneNoticeGoesOutAtStartAndEnd) {
    auto pushes = std::make_shared<Pushes>();
    auto client = connectWithPushes(courseC, pushes);
    auto session = *RKMControlSessionIdentifier::initWithString(courseC);
    for (int i = 0; i < 4; ++i) {
        daemon->fetchScreenshotOperationDidFinish(session, std::string("Ms Smith"), std::nullopt);
        loop.advanceBy(3.0);
    }
    EXPECT_TRUE(PUPActivityUI::isScreenObserveIndicatorVisible());
    EXPECT_EQ(vorn::DSStatusBarServer::statusBarItems(), std::vector<std::int64_t>{24});
    loop.advanceBy(1.9);  // 4.9 s after the last one
    EXPECT_FALSE(daemon->observingInstructorIdentifiersByCourseCourseIdentifiers().empty());
    loop.advanceBy(0.1);
    EXPECT_TRUE(daemon->observingInstructorIdentifiersByCourseCourseIdentifiers().empty());
    EXPECT_FALSE(PUPActivityUI::isScreenObserveIndicatorVisible());
    EXPECT_TRUE(vorn::DSStatusBarServer::statusBarItems().empty());
    EXPECT_TRUE(pumpUntil([&] { return pushes->observers.size() == 2; }));
    loop.runUntil([&] { return false; }, 0.1);
    EXPECT_EQ(pushes->observers.size(), 2u);

    // A failed screenshot of a session that does not observe changes nothing.
    daemon->fetchScreenshotOperationDidFinish(session, std::nullopt, QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    EXPECT_TRUE(daemon->observingInstructorIdentifiersByCourseCourseIdentifiers().empty());
}

TEST_F(PropertyDaemon, TwoObserversOfOneCourseAreBothListed) {
    auto a = *RKMControlSessionIdentifier::initWithString(courseC);
    auto b = *RKMControlSessionIdentifier::initWithString(courseC + "@[::1]:4711");
    daemon->fetchScreenshotOperationDidFinish(a, std::string("Ms Smith"), std::nullopt);
    daemon->fetchScreenshotOperationDidFinish(b, std::nullopt, std::nullopt);
    auto byCourse = daemon->observingInstructorIdentifiersByCourseCourseIdentifiers();
    const auto* list = byCourse.array(a.groupIdentifier().stringValue());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_NE(std::find(list->begin(), list->end(), vorn::Value("")), list->end());  // no instructor: the empty string
    loop.advanceBy(5.0);
}

TEST_F(PropertyDaemon, TheLastTokenGoneClearsTheDeviceAndTheObserverSeesIt) {
    auto device = PUPDevice::currentDevice();
    std::vector<vorn::Value> seen;
    static int context;
    auto token = device->property(OVKDevicePlatformKey).addObserver(&context, vorn::ObservingOptions::New, [&](const auto& c) {
        seen.push_back(*c.newValue);
    });
    {
        auto holder = PUPDevicePropertyObservationToken::make("test", true);
        EXPECT_EQ(device->valueForKey(OVKDevicePlatformKey), vorn::Value(1));
    }
    EXPECT_TRUE(device->isObserving());  // the stop comes later on the main queue
    loop.runUntilIdle();
    EXPECT_FALSE(device->isObserving());
    EXPECT_EQ(device->valueForKey(OVKDevicePlatformKey), vorn::Value(0));
    EXPECT_EQ(seen, (std::vector<vorn::Value>{vorn::Value(1), vorn::Value(0)}));
    device->property(OVKDevicePlatformKey).removeObserver(token);
}

struct RecordedEvents : PUPEventRecorderDelegate {
    std::vector<std::vector<std::string>> openApps;
    void eventRecorder(PUPEventRecorder&, const std::shared_ptr<OVKLogEvent>& event) override {
        std::vector<std::string> apps;
        if (const auto* list = event->userInfo().find(OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey))
            for (const auto& app : *list->asArray()) apps.push_back(*app.asString());
        openApps.push_back(apps);
    }
};

TEST_F(PropertyDaemon, TheEventRecorderSeesTheDeviceClearedWhenTheLastObserverGoes) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSSceneLayoutKey, vorn::Array{vorn::Dictionary{
                                                  {vorn::kDSLayoutElementIdentifierKey, "com.quorvin.notes"},
                                                  {vorn::kDSLayoutElementRoleKey, 1}}}}},
                                            false));
    auto recorder = PUPEventRecorder::make(PUPDevice::currentDevice(), std::make_shared<PUPInMemoryEventStore>(),
                                           std::make_shared<PUPSystemClockDateProvider>());
    auto events = std::make_shared<RecordedEvents>();
    recorder->setDelegate(events);
    recorder->startRecording();
    auto holder = PUPDevicePropertyObservationToken::make("test", true);
    holder.reset();
    loop.runUntilIdle();
    ASSERT_FALSE(PUPDevice::currentDevice()->isObserving());
    ASSERT_GE(events->openApps.size(), 2u);
    EXPECT_NE(std::find(events->openApps.begin(), events->openApps.end(), std::vector<std::string>{"com.quorvin.notes"}),
              events->openApps.end());
    EXPECT_TRUE(events->openApps.back().empty());  // the stop's none: no app open
    recorder->stopRecording();
}

}  // namespace
