#include "EnrollmentTestSupport.h"

#include "PUPCloudConfiguration.h"
#include "PUPConfigurationManager.h"
#include "PUPFileBackedDirectoryDataStore.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFakeInternetDateProvider.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKPlatformInternetDateProvider.h"

namespace {

using vorn::Array;
using vorn::Dictionary;
using vorn::Value;

constexpr const char* kOrg = "6A1B1A7E-0000-4000-8000-000000000001";
const vorn::UUID kOrgUUID = *vorn::UUID::fromString(kOrg);

std::string group(std::uint16_t number) { return RKMControlGroupIdentifier(kOrgUUID, number).stringValue(); }

struct SharedDevice : PUPCloudConfiguration {
    bool multiUser = false;
    bool isEphemeralMultiUser() const override { return multiUser; }
};

struct Roster : PUPCourseLibrary {
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
    std::function<void()> observer;
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> enrollmentRecords() const override { return records; }
    std::shared_ptr<OVKIdentity> clientIdentityForCourseIdentifier(const RKMControlGroupIdentifier&) override { return nullptr; }
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForCourseIdentifier(
        const RKMControlGroupIdentifier&) override {
        return {};
    }
    void setEnrollmentRecordsObserver(std::function<void()> o) override { observer = std::move(o); }
};

Dictionary user(const char* identifier) { return {{kOVKEDUUserIdentifierKey, identifier}, {kOVKEDUUserNameKey, identifier}}; }

Dictionary groupOf(const char* name, std::int64_t beacon, std::vector<const char*> members, std::vector<const char*> leaders) {
    Array m, l;
    for (auto* x : members) m.push_back(Value(x));
    for (auto* x : leaders) l.push_back(Value(x));
    return {{kOVKEDUGroupNameKey, name}, {kOVKEDUGroupBeaconIDKey, beacon}, {kOVKEDUGroupMemberIdentifiersKey, m},
            {kOVKEDUGroupLeaderIdentifiersKey, l}};
}

// Two groups share the low 16 bits (the later wins); one lists a member the users lack; a leader is missing too.
Dictionary profile(bool organization = true, bool singleUser = true) {
    Dictionary p{{kOVKEDUUsersKey, Array{Value(user("ada")), Value(user("t1"))}},
                 {kOVKEDUGroupsKey, Array{Value(groupOf("Early", 65536 + 5, {"ada"}, {"t1"})),
                                          Value(groupOf("Later", 5, {"ada"}, {"t1", "ghost"})),
                                          Value(groupOf("Other", 9, {"bob"}, {"t1"})),
                                          Value(groupOf("Chem", 12, {"bob", "ada"}, {}))}}};
    if (organization) p.set(kOVKEDUOrganizationUUIDKey, kOrg);
    if (singleUser) p.set(kOVKEDUSingleUserIdentifierKey, "ada");
    return p;
}

Dictionary adHocRecord(std::uint16_t number, const char* name) {
    return {{"GroupIdentifier", group(number)}, {"GroupDisplayName", name}, {"AnchorCertificatePersistentIDs", Array{}},
            {"GroupUser", Dictionary{{kOVKEDUUserIdentifierKey, "ada"}}}};
}

std::shared_ptr<PUPControlGroupEnrollmentRecord> rosterRecord(std::uint16_t number) {
    PUPControlGroupEnrollmentRecord::Fields f;
    f.groupIdentifier = RKMControlGroupIdentifier(kOrgUUID, number);
    f.groupName = "Roster";
    f.type = PUPControlGroupEnrollmentRecord::SchoolRoster;
    return std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(f));
}

class RegimeFixture : public EnrollmentFixture {
protected:
    std::shared_ptr<SharedDevice> device = std::make_shared<SharedDevice>();
    std::shared_ptr<Roster> roster = std::make_shared<Roster>();
    std::shared_ptr<OVKFeatureDataStore_Vorn> features;
    std::shared_ptr<OVKFakeInternetDateProvider> internetDate = std::make_shared<OVKFakeInternetDateProvider>(vorn::Date());
    std::unique_ptr<PUPFileBackedDirectoryDataStore> system, userFiles;

    void SetUp() override {
        EnrollmentFixture::SetUp();
        features = std::make_shared<OVKFeatureDataStore_Vorn>(root + "/features");
        system = std::make_unique<PUPFileBackedDirectoryDataStore>(root + "/system");
        userFiles = std::make_unique<PUPFileBackedDirectoryDataStore>(root + "/users/student/Library/pupild");
        internetDate->setResult(now());
        OVKPlatformInternetDateProvider::setSharedProvider(internetDate);
    }
    void TearDown() override {
        OVKPlatformInternetDateProvider::setSharedProvider(nullptr);
        EnrollmentFixture::TearDown();
    }
    std::shared_ptr<PUPConfigurationManager> makeManager() {
        PUPConfigurationManager::Stores stores;
        stores.featureDataStore = features;
        stores.cloudConfiguration = device;
        return std::make_shared<PUPConfigurationManager>(std::move(stores), roster);
    }
    std::optional<Dictionary> file(const char* name) {
        auto value = userFiles->pup_plistObjectForKey(name);
        if (!value || !value->asDictionary()) return std::nullopt;
        return *value->asDictionary();
    }
    void storeRecords(const std::vector<Dictionary>& records) {
        Dictionary table;
        for (const auto& r : records) table.set(*r.string("GroupIdentifier"), r);
        userFiles->pup_setPlistObject(Value(table), "AdHocEnrollmentRecords.plist");
    }
    // The effective records beyond the three built-in ones, as "group=name".
    static std::vector<std::string> effective(const PUPConfigurationManager& manager) {
        std::vector<std::string> names;
        for (const auto& [identifier, record] : manager.groupEnrollmentRecordsByGroupIdentifier())
            if (!record->isHidden()) names.push_back(identifier.stringValue() + "=" + record->groupName());
        return names;
    }
};

TEST_F(RegimeFixture, GoldenTableOfRegimes) {
    struct Case {
        const char* name;
        std::optional<Dictionary> profile;
        bool multiUser;
        std::optional<Dictionary> adHocConfiguration;
        std::vector<Dictionary> adHocRecords;
        std::vector<std::uint16_t> rosterRecords;
        std::uint64_t type;
        std::vector<std::string> records;
        bool hasIdentities;
        bool baseUserIdentifier;
        std::vector<const char*> configurationKeys;  // of AdHocConfiguration.plist after the run
        std::vector<std::string> metadataKeys;
    } cases[] = {
        {"nothing stored: default written", std::nullopt, false, std::nullopt, {}, {}, 0, {}, true, true,
         {kOVKAdHocConfigurationAutoAssistEnabledKey, kOVKAdHocConfigurationStudentIdentifierKey}, {}},
        {"profile: the later group wins, non-members get nothing", profile(), false, std::nullopt, {}, {}, 1,
         {group(5) + "=Later", group(12) + "=Chem"}, false, false, {}, {group(5), group(12)}},
        {"profile without organization", profile(false), false, std::nullopt, {}, {}, 0, {}, true, false, {}, {}},
        {"profile without a default user", profile(true, false), false, std::nullopt, {}, {}, 1, {}, false, false, {}, {}},
        {"profile beats the roster", profile(), false, std::nullopt, {}, {7}, 1, {group(5) + "=Later", group(12) + "=Chem"},
         false, false, {}, {group(5), group(12)}},
        {"roster", std::nullopt, false, std::nullopt, {}, {7}, 4, {group(7) + "=Roster"}, true, false, {}, {}},
        {"shared device ignores ad-hoc records", std::nullopt, true, Dictionary{{kOVKAdHocConfigurationEnabledKey, true}},
         {adHocRecord(3, "Joined")}, {}, 0, {}, true, false, {kOVKAdHocConfigurationEnabledKey}, {}},
        {"ad hoc enabled with records", std::nullopt, false,
         Dictionary{{kOVKAdHocConfigurationEnabledKey, true}, {kOVKAdHocConfigurationStudentIdentifierKey, "BASE"},
                    {kOVKAdHocConfigurationCloudSyncingEnabledKey, true}},
         {adHocRecord(3, "Joined")}, {}, 2, {group(3) + "=Joined"}, true, true,
         {kOVKAdHocConfigurationEnabledKey, kOVKAdHocConfigurationStudentIdentifierKey}, {}},
        {"ad hoc enabled without records", std::nullopt, false,
         Dictionary{{kOVKAdHocConfigurationEnabledKey, true}, {kOVKAdHocConfigurationStudentIdentifierKey, "BASE"}}, {}, {},
         0, {}, true, true,
         // ... and ad hoc is then turned off, auto-assist stored as reported
         {kOVKAdHocConfigurationAutoAssistEnabledKey, kOVKAdHocConfigurationEnabledKey, kOVKAdHocConfigurationStudentIdentifierKey},
         {}},
        {"ad-hoc records while ad hoc is off", std::nullopt, false,
         Dictionary{{kOVKAdHocConfigurationStudentIdentifierKey, "BASE"}}, {adHocRecord(3, "Joined")}, {}, 0, {}, true, true,
         {kOVKAdHocConfigurationStudentIdentifierKey}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root + "/system");
        std::filesystem::remove_all(root + "/users");
        if (c.profile) system->pup_setPlistObject(Value(*c.profile), "/Library/StudentConfiguration.plist");
        if (c.adHocConfiguration) userFiles->pup_setPlistObject(Value(*c.adHocConfiguration), "AdHocConfiguration.plist");
        if (!c.adHocRecords.empty()) storeRecords(c.adHocRecords);
        device->multiUser = c.multiUser;
        roster->records.clear();
        for (auto number : c.rosterRecords) roster->records.push_back(rosterRecord(number));

        auto manager = makeManager();

        EXPECT_EQ(manager->configurationType(), c.type);
        EXPECT_EQ(effective(*manager), c.records);
        EXPECT_EQ(manager->groupEnrollmentRecordsByGroupIdentifier().size(), 3 + c.records.size());
        EXPECT_EQ(manager->hasIdentities(), c.hasIdentities);
        EXPECT_EQ(bool(manager->adHocBaseUserIdentifier()), c.baseUserIdentifier);
        std::vector<std::string> keys;
        if (auto stored = file("AdHocConfiguration.plist")) keys = stored->keys();
        EXPECT_EQ(keys, std::vector<std::string>(c.configurationKeys.begin(), c.configurationKeys.end()));
        std::vector<std::string> metadata;
        if (auto stored = file("StudentConfigurationMetadata.plist")) metadata = stored->keys();
        EXPECT_EQ(metadata, c.metadataKeys);
        // Stored ad-hoc records stay stored whatever the regime.
        EXPECT_EQ(manager->adHocEnrollmentRecordsByGroupIdentifier().size(), c.adHocRecords.size());
    }
}

TEST_F(RegimeFixture, ManagedRecordsCarryTheProfilesUsersAnchorsAndMetadata) {
    const auto anchor = anchorCertificate("teacher");
    auto p = profile();
    p.set(kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey, Array{Value(anchor)});
    system->pup_setPlistObject(Value(p), "/Library/StudentConfiguration.plist");
    userFiles->pup_setPlistObject(Value(Dictionary{{group(5), Dictionary{{"mascotType", 4}}}, {"stale", Dictionary{}}}),
                                  "StudentConfigurationMetadata.plist");
    auto manager = makeManager();
    auto record = manager->enrollmentRecordWithIdentifier(RKMControlGroupIdentifier(kOrgUUID, 5));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->groupMascotType(), 4u);
    EXPECT_EQ(record->groupUser()->userIdentifier(), "ada");
    std::vector<std::string> instructors;
    for (const auto& [identifier, u] : record->instructorsByIdentifier()) instructors.push_back(identifier);
    EXPECT_EQ(instructors, std::vector<std::string>{"t1"});  // "ghost" is not among the users
    EXPECT_EQ(record->trustedAnchorCertificatePersistentIDs(), std::vector<vorn::Data>{anchor});
    EXPECT_EQ(manager->trustedAnchorCertificatesForGroupIdentifier(RKMControlGroupIdentifier(vorn::UUID::random(), 1)).size(), 1u);
    auto metadata = *file("StudentConfigurationMetadata.plist");
    EXPECT_EQ(metadata.keys(), (std::vector<std::string>{group(5), group(12)}));
    EXPECT_EQ(metadata.dictionary(group(5))->integer("mascotType"), 4);
    EXPECT_EQ(metadata.dictionary(group(5))->integer("colorType"), 0);
    EXPECT_EQ(manager->organizationUUIDs(), std::set<vorn::UUID>{kOrgUUID});
}

TEST_F(RegimeFixture, TheManagedTeachersAreTrustedNoMoreOnceTheProfileIsRemoved) {
    const auto anchor = anchorCertificate("teacher");
    auto p = profile();
    p.set(kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey, Array{Value(anchor)});
    system->pup_setPlistObject(Value(p), "/Library/StudentConfiguration.plist");
    auto manager = makeManager();
    const RKMControlGroupIdentifier elsewhere(vorn::UUID::random(), 1);  // a course without anchors of its own
    ASSERT_EQ(manager->trustedAnchorCertificatesForGroupIdentifier(elsewhere).size(), 1u);
    ASSERT_TRUE(manager->setProfileConfiguration(std::nullopt));
    EXPECT_TRUE(manager->managedAnchorPersistentIDs().empty());
    EXPECT_TRUE(manager->trustedAnchorCertificatesForGroupIdentifier(elsewhere).empty());
}

TEST_F(RegimeFixture, ALegacyDeviceIdentityMovesIntoTheRecordsAndLeavesTheConfiguration) {
    const auto legacy = identityEndingIn(300 * OVKDayInterval, "member: BASE 1");
    userFiles->pup_setPlistObject(Value(Dictionary{{kOVKAdHocConfigurationEnabledKey, true},
                                                   {kOVKAdHocConfigurationStudentIdentifierKey, "BASE"},
                                                   {kOVKAdHocConfigurationStudentIdentityPersistentIDKey, legacy}}),
                                  "AdHocConfiguration.plist");
    storeRecords({adHocRecord(3, "Joined")});
    auto manager = makeManager();
    EXPECT_EQ(manager->configurationType(), 2u);
    EXPECT_FALSE(file("AdHocConfiguration.plist")->contains(kOVKAdHocConfigurationStudentIdentityPersistentIDKey));
    auto stored = manager->adHocEnrollmentRecordsByGroupIdentifier().begin()->second;
    EXPECT_EQ(stored->rollingCourseIdentitySet()->activeIdentityPersistentID(), legacy);
    EXPECT_EQ(stored->rollingCourseIdentitySet()->userIdentifier(), "BASE");
    EXPECT_TRUE(exists(legacy));  // claimed by the record
    EXPECT_EQ(manager->adHocUserIdentifierForCourseWithIdentifier(stored->groupIdentifier()), "BASE/" + group(3));
    auto identity = manager->clientIdentityForGroupIdentifier(stored->groupIdentifier());
    ASSERT_TRUE(identity);
}

TEST_F(RegimeFixture, RecordServicesStoreOnlyAdHocRecordsAndReportFailures) {
    auto manager = makeManager();
    // Enabled after creation: a manager that starts without records turns ad hoc off.
    userFiles->pup_setPlistObject(Value(Dictionary{{kOVKAdHocConfigurationEnabledKey, true}}), "AdHocConfiguration.plist");
    int updates = 0;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(
        PUPConfigurationManagerDidUpdateConfigurationNotificationName, nullptr, [&](const vorn::Notification&) { ++updates; });

    auto a = PUPControlGroupEnrollmentRecord::initWithDictionary(adHocRecord(1, "A"), 1, false);
    auto b = PUPControlGroupEnrollmentRecord::initWithDictionary(adHocRecord(2, "B"), 1, false);
    ASSERT_TRUE(manager->upsertEnrollmentRecord(a));
    ASSERT_TRUE(manager->upsertEnrollmentRecord(b));
    EXPECT_EQ(manager->configurationType(), 2u);
    EXPECT_EQ(updates, 2);

    auto managed = std::make_shared<PUPControlGroupEnrollmentRecord>(RKMControlGroupIdentifier(kOrgUUID, 8),
                                                                     PUPControlGroupEnrollmentRecord::Managed);
    auto refused = manager->upsertEnrollmentRecord(managed);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is(OVKErrorDomain, OVKErrorCodeInvalidParameter));
    EXPECT_FALSE(file("AdHocEnrollmentRecords.plist")->contains(group(8)));

    // A save that fails is an error and starts no re-evaluation (which would retry it without end).
    const auto before = updates;
    vorn::setAtomicWriteFaultHookForTesting([](const std::string&) { return vorn::posixError(EIO); });
    auto c = PUPControlGroupEnrollmentRecord::initWithDictionary(adHocRecord(3, "C"), 1, false);
    auto unsaved = manager->upsertEnrollmentRecord(c);
    ASSERT_FALSE(unsaved);
    EXPECT_TRUE(unsaved.error().is(OVKErrorDomain, 7)) << unsaved.error().description();  // not written, not "not found"
    EXPECT_FALSE(manager->removeEnrollmentRecordWithIdentifier(a->groupIdentifier()));
    vorn::setAtomicWriteFaultHookForTesting({});
    EXPECT_EQ(updates, before);

    const RKMControlGroupIdentifier unknown(kOrgUUID, 99);
    auto partial = manager->removeEnrollmentRecordsWithIdentifiers({a->groupIdentifier(), unknown});
    ASSERT_FALSE(partial);
    EXPECT_TRUE(partial.error().is(OVKErrorDomain, 29));
    EXPECT_EQ(effective(*manager), std::vector<std::string>{group(2) + "=B"});
    auto single = manager->removeEnrollmentRecordWithIdentifier(unknown);
    ASSERT_FALSE(single);
    EXPECT_TRUE(single.error().is(OVKErrorDomain, 202));
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RegimeFixture, RequestsToLeaveGetARemovalDayAndTheCleanUpRemovesTheRecordOnIt) {
    userFiles->pup_setPlistObject(Value(Dictionary{{kOVKAdHocConfigurationEnabledKey, true}}), "AdHocConfiguration.plist");
    storeRecords({adHocRecord(1, "A"), adHocRecord(2, "B")});
    auto manager = makeManager();
    const RKMControlGroupIdentifier a(kOrgUUID, 1);
    std::optional<vorn::Error> outcome = OVKErrorWithCodeAndUserInfo(1);
    manager->setRequestUnenroll(true, a, [&](std::optional<vorn::Error> e) { outcome = e; });
    loop.runUntilIdle();
    EXPECT_FALSE(outcome);
    auto record = manager->enrollmentRecordWithIdentifier(a);
    ASSERT_TRUE(record->automaticRemovalDate());
    EXPECT_EQ(*record->automaticRemovalDate(), PUPConfigurationManager::removalDateFromBaseDate(now()));

    internetDate->setResult(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeInternetDateUnavailable)));
    manager->setRequestUnenroll(false, a, [&](std::optional<vorn::Error> e) { outcome = e; });
    EXPECT_FALSE(outcome);  // cancelling needs no date
    EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(a)->automaticRemovalDate());
    manager->setRequestUnenroll(true, a, [&](std::optional<vorn::Error> e) { outcome = e; });
    loop.runUntilIdle();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(a)->isRequestingUnenroll());

    internetDate->setResult(now());
    manager->setRequestUnenroll(true, a, {});
    loop.runUntilIdle();
    internetDate->setResult(now().addingTimeInterval(OVKDayInterval * double(OVKOrvelleEnrollmentRecordMaxDaysBeforeCleanup + 1)));
    manager->updateEffectiveConfiguration();
    loop.runUntilIdle();  // the removal happens when the date arrives, and waits for the next run to show
    manager->updateEffectiveConfiguration();
    loop.runUntilIdle();
    EXPECT_EQ(effective(*manager), std::vector<std::string>{group(2) + "=B"});
    EXPECT_EQ(manager->adHocEnrollmentRecordsByGroupIdentifier().size(), 1u);
}

TEST_F(RegimeFixture, TriggersReEvaluateAndTheAdHocRegimeSchedulesADailyRun) {
    userFiles->pup_setPlistObject(Value(Dictionary{{kOVKAdHocConfigurationEnabledKey, true}}), "AdHocConfiguration.plist");
    auto manager = makeManager();
    int updates = 0;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(
        PUPConfigurationManagerDidUpdateConfigurationNotificationName, nullptr, [&](const vorn::Notification&) { ++updates; });
    vorn::NotificationCenter::defaultCenter().post(PUPSystemClockDidChangeNotificationName);
    vorn::NotificationCenter::defaultCenter().post(PUPSystemClockDidChangeNotificationName);
    EXPECT_EQ(updates, 2);
    roster->observer();
    EXPECT_EQ(updates, 3);
    loop.advanceBy(OVKDayInterval - 1);
    EXPECT_EQ(updates, 3);
    loop.advanceBy(1);
    EXPECT_EQ(updates, 4);  // one pending run only: each run cancelled the earlier timer
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace

namespace {

TEST_F(RegimeFixture, IdentitiesImagesAndUserDictionariesPerCourse) {
    userFiles->pup_setPlistObject(Value(Dictionary{{kOVKAdHocConfigurationEnabledKey, true},
                                                   {kOVKAdHocConfigurationStudentIdentifierKey, "BASE"}}),
                                  "AdHocConfiguration.plist");
    storeRecords({adHocRecord(3, "Joined")});
    roster->records = {};
    auto manager = makeManager();
    const RKMControlGroupIdentifier joined(kOrgUUID, 3);

    auto user = manager->userDictionaryForCourseWithIdentifier(
        joined, {{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada"}, {kOVKAdHocConfigurationStudentImageDataKey, vorn::Data{7}}});
    EXPECT_EQ(user, (Dictionary{{kOVKEDUUserIdentifierKey, "BASE/" + group(3)},
                                {kOVKEDUUserNameKey, "Ada"},
                                {kOVKAdHocConfigurationStudentImageDataKey, vorn::Data{7}}}));

    // The ad-hoc run gave the record its identity; nothing is staged this early.
    EXPECT_TRUE(manager->clientIdentityForGroupIdentifier(joined));
    EXPECT_FALSE(manager->stagedClientIdentityForGroupIdentifier(joined));
    // A course without a record answers the managed identity: none here.
    EXPECT_FALSE(manager->clientIdentityForGroupIdentifier(RKMControlGroupIdentifier(kOrgUUID, 77)));

    auto first = manager->storeUserImageData(vorn::Data{1, 2});
    auto second = manager->storeUserImageData(vorn::Data{1, 2});
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(*manager->userImageDataWithIdentifier(*first), vorn::Data({1, 2}));
    EXPECT_TRUE(manager->deleteUserImageDataWithIdentifier(*first));
}

TEST_F(RegimeFixture, ASchoolRosterCourseNeverHasAStagedIdentity) {
    auto record = rosterRecord(7);
    record->setRollingCourseIdentitySet(std::make_shared<PUPRollingCourseIdentitySet>(
        identityEndingIn(300 * OVKDayInterval), identityEndingIn(300 * OVKDayInterval), "s", record->groupIdentifier()));
    roster->records = {record};
    auto manager = makeManager();
    EXPECT_EQ(manager->configurationType(), 4u);
    EXPECT_FALSE(manager->stagedClientIdentityForGroupIdentifier(record->groupIdentifier()));
}

}  // namespace
