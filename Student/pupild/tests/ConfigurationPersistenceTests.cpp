#include "ConfigurationTestSupport.h"

#include "PUPFileBackedDirectoryDataStore.h"

#include "Foundation/FileUtilities.h"
#include "OrvelleKit/OVKConstants.h"

#include <sys/stat.h>

namespace {

using puptest::ConfigurationFixture;
using vorn::Dictionary;
using vorn::Value;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

Dictionary user(const std::string& identifier) { return {{kOVKEDUUserIdentifierKey, identifier}}; }
Dictionary profileWithUsers(std::initializer_list<const char*> identifiers) {
    vorn::Array users;
    for (const char* identifier : identifiers) users.push_back(Value(user(identifier)));
    return {{kOVKEDUOrganizationUUIDKey, "6A1B1A7E-0000-4000-8000-000000000001"}, {kOVKEDUUsersKey, Value(users)}};
}
Dictionary record(const std::string& group, const std::string& studentImage = "",
                  std::vector<std::pair<std::string, std::string>> instructors = {}) {
    Dictionary groupUser{{kOVKAdHocConfigurationStudentIdentifierKey, "student"}};
    if (!studentImage.empty()) groupUser.set(kOVKAdHocConfigurationStudentImageIdentifierKey, studentImage);
    Dictionary byIdentifier;
    for (const auto& [identifier, image] : instructors) {
        Dictionary instructor{{kOVKAdHocConfigurationStudentIdentifierKey, identifier}};
        if (!image.empty()) instructor.set(kOVKAdHocConfigurationStudentImageIdentifierKey, image);
        byIdentifier.set(identifier, Value(instructor));
    }
    return {{"GroupIdentifier", group}, {"GroupUser", Value(groupUser)}, {"InstructorsByIdentifier", Value(byIdentifier)}};
}

TEST_F(ConfigurationFixture, EveryFileLandsAtItsPathOwnerOnlyAndSurvivesARestart) {
    ASSERT_TRUE(manager->setProfileConfiguration(profileWithUsers({"ada"})));
    ASSERT_TRUE(manager->upsertUserDictionary(user("grace")));
    manager->addEnrolledControlGroupIdentifiers({RKMControlGroupIdentifier(vorn::UUID::random(), 7)}, "grace");
    ASSERT_TRUE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationEnabledKey, true}}));
    ASSERT_TRUE(manager->setProfileConfigurationMetadata({{"g", Value(Dictionary{{"mascotType", 3}})}}, false));
    manager->setAdHocEnrollmentRecordDictionariesByGroupIdentifier({{"g1", Value(record("g1"))}});

    for (const auto& path : {systemFile("StudentConfiguration.plist"), systemFile("AuxiliaryUsers.plist"),
                             systemFile("AuxiliaryEnrollment.plist"), userFile("AdHocConfiguration.plist"),
                             userFile("StudentConfigurationMetadata.plist"), userFile("AdHocEnrollmentRecords.plist")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(modeOf(path), 0600u);
    }

    // A restarted manager drops the metadata of courses its profile lacks, so the file is read as stored.
    auto metadata = PUPFileBackedDirectoryDataStore(root + "/users/student/Library/pupild")
                        .pup_plistObjectForKey("StudentConfigurationMetadata.plist");
    ASSERT_TRUE(metadata && metadata->asDictionary() && metadata->asDictionary()->dictionary("g"));
    EXPECT_EQ(metadata->asDictionary()->dictionary("g")->integer("mascotType"), 3);

    auto restarted = makeManager();
    EXPECT_EQ(restarted->profileConfiguration(), profileWithUsers({"ada"}));
    EXPECT_EQ(restarted->auxiliaryUsersByIdentifier(), (Dictionary{{"grace", Value(user("grace"))}}));
    EXPECT_EQ(restarted->auxiliaryEnrolledGroupsByUserIdentifier().array("grace")->size(), 1u);
    EXPECT_TRUE(restarted->storedAdHocConfiguration().boolValue(kOVKAdHocConfigurationEnabledKey));
    EXPECT_TRUE(restarted->adHocEnrollmentRecordDictionariesByGroupIdentifier().contains("g1"));
}

TEST_F(ConfigurationFixture, AFileThatDoesNotParseReadsAsNoneAndTheOtherFilesStillLoad) {
    ASSERT_TRUE(manager->setProfileConfiguration(profileWithUsers({"ada"})));
    ASSERT_TRUE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationEnabledKey, true}}));
    ASSERT_TRUE(vorn::writeFileAtomically(userFile("AdHocConfiguration.plist"), vorn::Data{'b', 'p', 'l', 'i', 's', 't'}));
    // A record table with values that are no records keeps the good one.
    ASSERT_TRUE(vorn::writePropertyListFile(
        userFile("AdHocEnrollmentRecords.plist"),
        Value(Dictionary{{"x", Value(7)}, {"y", Value(Dictionary{{"GroupIdentifier", 5}})}, {"z", Value(record("g2"))}})));

    auto restarted = makeManager();
    EXPECT_TRUE(restarted->storedAdHocConfiguration().empty());
    EXPECT_EQ(restarted->profileConfiguration(), profileWithUsers({"ada"}));
    auto records = restarted->adHocEnrollmentRecordDictionariesByGroupIdentifier();
    EXPECT_EQ(records.keys(), std::vector<std::string>{"g2"});
}

TEST_F(ConfigurationFixture, ACrashDuringAWriteLeavesThePreviousFile) {
    ASSERT_TRUE(manager->setProfileConfiguration(profileWithUsers({"ada"})));
    const auto adHocBefore = manager->storedAdHocConfiguration();
    vorn::setAtomicWriteFaultHookForTesting([](const std::string&) { return vorn::posixError(EIO); });
    EXPECT_FALSE(manager->setProfileConfiguration(profileWithUsers({"grace"})));
    EXPECT_FALSE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationEnabledKey, true}}));
    vorn::setAtomicWriteFaultHookForTesting({});
    auto restarted = makeManager();
    EXPECT_EQ(restarted->profileConfiguration(), profileWithUsers({"ada"}));
    EXPECT_EQ(restarted->storedAdHocConfiguration(), adHocBefore);
}

TEST_F(ConfigurationFixture, TheDirectoryStoreAnswersEdgeCasesWithoutLeavingItsBase) {
    PUPFileBackedDirectoryDataStore store(root + "/system");
    EXPECT_EQ(store.pup_urlForKey("/Library/AuxiliaryUsers.plist"), root + "/system/Library/AuxiliaryUsers.plist");
    // Removing a key that has no file answers NO, after making its folder.
    EXPECT_FALSE(store.pup_setPlistObject(std::nullopt, "/Fresh/None.plist"));
    EXPECT_TRUE(vorn::directoryExists(root + "/system/Fresh"));
    for (const char* bad : {"../escape.plist", "/Library/../../escape.plist", "a/./b.plist"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(store.pup_setPlistObject(Value(1), bad));
        EXPECT_FALSE(store.pup_plistObjectForKey(bad));
    }
    EXPECT_FALSE(vorn::fileExists(root + "/escape.plist"));
}

TEST_F(ConfigurationFixture, ClearingAClearProfileIsNoFailureAndANewProfileDropsTheAuxiliaryUsers) {
    EXPECT_TRUE(manager->setProfileConfiguration(std::nullopt));
    ASSERT_TRUE(manager->setProfileConfiguration(profileWithUsers({"ada"})));
    ASSERT_TRUE(manager->upsertUserDictionary(user("grace")));
    EXPECT_FALSE(manager->upsertUserDictionary(user("ada")));  // the profile lists ada
    EXPECT_FALSE(manager->upsertUserDictionary({{kOVKEDUUserNameKey, "nobody"}}));
    EXPECT_EQ(manager->userDictionaryWithIdentifier("grace"), user("grace"));

    ASSERT_TRUE(manager->setProfileConfiguration(profileWithUsers({"ada"})));  // identical profile
    EXPECT_TRUE(manager->auxiliaryUsersByIdentifier().empty());
    EXPECT_FALSE(vorn::fileExists(systemFile("AuxiliaryEnrollment.plist")));
    EXPECT_TRUE(manager->setProfileConfiguration(std::nullopt));
    EXPECT_TRUE(manager->setProfileConfiguration(std::nullopt));
    EXPECT_FALSE(manager->effectiveManagedConfiguration());
}

TEST_F(ConfigurationFixture, TheEffectiveManagedConfigurationAppendsAuxiliaryUsersWithoutTouchingTheProfile) {
    ASSERT_TRUE(manager->upsertUserDictionary(user("grace")));
    EXPECT_EQ(manager->effectiveManagedConfiguration(),
              (Dictionary{{kOVKEDUUsersKey, Value(vorn::Array{Value(user("grace"))})}}));
    ASSERT_TRUE(manager->setProfileConfiguration(profileWithUsers({"ada"})));
    ASSERT_TRUE(manager->upsertUserDictionary(user("grace")));
    auto effective = manager->effectiveManagedConfiguration();
    ASSERT_TRUE(effective);
    EXPECT_EQ(effective->array(kOVKEDUUsersKey)->size(), 2u);
    EXPECT_EQ(manager->profileConfiguration(), profileWithUsers({"ada"}));
}

TEST_F(ConfigurationFixture, GroupNamesAreFoundByBeaconIdentifier) {
    Dictionary profile{{kOVKEDUGroupsKey, Value(vorn::Array{Value(Dictionary{{kOVKEDUGroupBeaconIDKey, 4}}),
                                                            Value(Dictionary{{kOVKEDUGroupBeaconIDKey, 5},
                                                                             {kOVKEDUGroupNameKey, "Maths"}})})}};
    ASSERT_TRUE(manager->setProfileConfiguration(profile));
    EXPECT_EQ(manager->groupNameWithBeaconID(5), "Maths");
    EXPECT_EQ(manager->groupNameWithBeaconID(4), "");
    EXPECT_EQ(manager->groupNameWithBeaconID(6), std::nullopt);
}

TEST_F(ConfigurationFixture, SavingRecordsRemovesExactlyTheImagesTheNewTableNoLongerUses) {
    const std::string A = "0A0A0A0A-0000-4000-8000-00000000000A", B = "0B0B0B0B-0000-4000-8000-00000000000B";
    const std::string C = "0C0C0C0C-0000-4000-8000-00000000000C", D = "0D0D0D0D-0000-4000-8000-00000000000D";
    struct Case {
        const char* name;
        Dictionary oldRecord;
        std::optional<Dictionary> newRecord;
        std::vector<std::string> removed;
    };
    const std::vector<Case> cases = {
        {"same table", record("g", A, {{"t1", C}}), record("g", A, {{"t1", C}}), {}},
        {"student photo changed", record("g", A, {{"t1", C}}), record("g", B, {{"t1", C}}), {A}},
        {"student photo gone", record("g", A), record("g"), {A}},
        {"student had none", record("g"), record("g", B), {}},
        {"instructor photo changed", record("g", A, {{"t1", C}}), record("g", A, {{"t1", D}}), {C}},
        {"instructor gone", record("g", A, {{"t1", C}, {"t2", D}}), record("g", A, {{"t1", C}}), {D}},
        {"course removed", record("g", A, {{"t1", C}, {"t2", D}}), std::nullopt, {A, C, D}},
        {"identifier that names a path", record("g", "../../etc/passwd"), record("g"), {}},
        {"lower-case identifier", record("g", "0a0a0a0a-0000-4000-8000-00000000000a"), record("g"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->setAdHocEnrollmentRecordDictionariesByGroupIdentifier({{"g", Value(c.oldRecord)}});
        images->removed.clear();
        Dictionary next;
        if (c.newRecord) next.set("g", Value(*c.newRecord));
        manager->setAdHocEnrollmentRecordDictionariesByGroupIdentifier(next);
        EXPECT_EQ(images->removed, c.removed);
    }

    // A table that cannot be stored keeps the old one, and its images.
    manager->setAdHocEnrollmentRecordDictionariesByGroupIdentifier({{"g", Value(record("g", A))}});
    images->removed.clear();
    vorn::setAtomicWriteFaultHookForTesting([](const std::string&) { return vorn::posixError(ENOSPC); });
    EXPECT_FALSE(manager->setAdHocEnrollmentRecordDictionariesByGroupIdentifier({}));
    vorn::setAtomicWriteFaultHookForTesting({});
    EXPECT_TRUE(images->removed.empty());
    EXPECT_TRUE(manager->adHocEnrollmentRecordDictionariesByGroupIdentifier().contains("g"));
}

TEST_F(ConfigurationFixture, RetiredCloudDataIsRemoved) {
    const std::string cloudFolder = root + "/users/student/Library/pupild/CloudStorage";
    std::filesystem::create_directories(cloudFolder + "/x");
    manager->removeRetiredData();
    EXPECT_FALSE(std::filesystem::exists(cloudFolder));
}

}  // namespace
