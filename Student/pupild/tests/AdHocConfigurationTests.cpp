#include "ConfigurationTestSupport.h"
#include "PUPFileBackedDirectoryDataStore.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "OrvelleKit/OVKConstants.h"

#include <cstdio>
#include <unistd.h>

namespace {

using puptest::ConfigurationFixture;
using Type = PUPControlGroupEnrollmentRecord::Type;
using vorn::Dictionary;
using vorn::Value;

const Dictionary kInformation{{kOVKAdHocConfigurationStudentGivenNameKey, "Ada"},
                              {kOVKAdHocConfigurationStudentFamilyNameKey, "Lovelace"}};

TEST_F(ConfigurationFixture, TheReportedAdHocConfigurationFollowsTheRegime) {
    enum Stored { Absent, Yes, No };
    struct Row {
        const char* name;
        std::vector<Type> records;
        bool joiningForced, leaveForced, supervised;
        Stored storedAutoAssist;
        bool autoAssist;
        std::int64_t modifiable;
        bool permissionToLeave, hasInformation;
    };
    const std::vector<Row> rows = {
        {"ad hoc, nothing set", {Type::AdHoc}, false, false, false, Absent, false, 1, false, true},
        {"ad hoc, student chose auto-assist", {Type::AdHoc}, false, false, false, Yes, true, 1, false, true},
        {"ad hoc, joining forced", {Type::AdHoc}, true, false, false, No, true, 0, false, true},
        {"ad hoc, leaving needs permission", {Type::AdHoc}, false, true, false, Absent, false, 1, true, true},
        {"ad hoc, supervision alone forces nothing", {Type::AdHoc}, false, false, true, No, false, 1, false, true},
        {"managed", {Type::Managed}, false, false, false, No, true, 0, false, false},
        {"managed, leave restriction has no say", {Type::Managed}, false, true, false, Absent, true, 0, false, false},
        {"managed with ad hoc", {Type::Managed, Type::AdHoc}, false, true, false, Absent, true, 0, false, false},
        {"roster, unsupervised", {Type::SchoolRoster}, false, false, false, Absent, false, 1, false, false},
        {"roster, supervised", {Type::SchoolRoster}, false, false, true, No, true, 0, false, false},
        {"roster, joining forced", {Type::SchoolRoster}, true, false, false, Absent, true, 0, false, false},
        {"no configuration, supervised", {}, false, false, true, Absent, false, 1, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setRegime(row.records);
        Dictionary flags{{OVKFlagOrvelleAutomaticClassJoiningForced, row.joiningForced}};
        Dictionary restrictedFeatures;
        if (row.leaveForced) restrictedFeatures.set("OrvelleRequestPermissionToLeaveClassesForced", 1);
        ASSERT_TRUE(features->setRestrictions({{"Flags", Value(flags)}, {"Features", Value(restrictedFeatures)}}));
        cloud->setSupervised(row.supervised);
        Dictionary stored{{kOVKAdHocConfigurationDefaultStudentInformationKey, Value(kInformation)}};
        if (row.storedAutoAssist != Absent) stored.set(kOVKAdHocConfigurationAutoAssistEnabledKey, row.storedAutoAssist == Yes);
        ASSERT_TRUE(manager->userStore()->pup_setPlistObject(Value(stored), "AdHocConfiguration.plist"));

        const auto reported = manager->adHocConfiguration();
        EXPECT_EQ(reported.boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey), row.autoAssist);
        const auto* modifiable = reported.find(kOVKAdHocConfigurationAutoAssistModifiableKey);
        ASSERT_TRUE(modifiable && modifiable->asInteger());  // an integer, not a bool
        EXPECT_EQ(*modifiable->asInteger(), row.modifiable);
        EXPECT_EQ(reported.boolValue(kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey), row.permissionToLeave);
        EXPECT_EQ(reported.contains(kOVKAdHocConfigurationDefaultStudentInformationKey), row.hasInformation);
    }
}

TEST_F(ConfigurationFixture, WritingTheReportedConfigurationBackStoresNoComputedEntry) {
    setRegime({Type::Managed});
    ASSERT_TRUE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationAutoAssistEnabledKey, false},
                                                {kOVKAdHocConfigurationDefaultStudentInformationKey, Value(kInformation)}}));
    // What a client fetches in the managed regime, sent back unchanged (a merge of nothing).
    ASSERT_TRUE(manager->setAdHocConfiguration(manager->adHocConfiguration()));
    auto stored = manager->storedAdHocConfiguration();
    EXPECT_EQ(stored, (Dictionary{{kOVKAdHocConfigurationAutoAssistEnabledKey, false},
                                  {kOVKAdHocConfigurationDefaultStudentInformationKey, Value(kInformation)}}));

    // Back in the ad-hoc regime the student's own choice and information are there again.
    setRegime({Type::AdHoc});
    auto reported = manager->adHocConfiguration();
    EXPECT_FALSE(reported.boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey));
    EXPECT_EQ(*reported.dictionary(kOVKAdHocConfigurationDefaultStudentInformationKey), kInformation);

    // Where nothing forces it, the student's change is stored.
    reported.set(kOVKAdHocConfigurationAutoAssistEnabledKey, true);
    ASSERT_TRUE(manager->setAdHocConfiguration(reported));
    EXPECT_TRUE(manager->storedAdHocConfiguration().boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey));
    EXPECT_FALSE(manager->storedAdHocConfiguration().contains(kOVKAdHocConfigurationAutoAssistModifiableKey));
}

TEST_F(ConfigurationFixture, AdHocIsSwitchedOffWhenNoAdHocRecordIsStored) {
    setRegime({Type::AdHoc});
    ASSERT_TRUE(manager->setAdHocConfiguration({{kOVKAdHocConfigurationEnabledKey, true}}));
    manager->setAdHocEnrollmentRecordDictionariesByGroupIdentifier(
        {{"g", Value(Dictionary{{"GroupIdentifier", "g"}})}});
    manager->disableAdHocIfNeeded();
    EXPECT_TRUE(manager->storedAdHocConfiguration().boolValue(kOVKAdHocConfigurationEnabledKey));

    manager->setAdHocEnrollmentRecordDictionariesByGroupIdentifier({});
    manager->disableAdHocIfNeeded();
    auto stored = manager->storedAdHocConfiguration();
    EXPECT_FALSE(stored.boolValue(kOVKAdHocConfigurationEnabledKey));
    EXPECT_FALSE(stored.contains(kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey));
}

TEST_F(ConfigurationFixture, CourseMetadataIsMergedKeyByKey) {
    const RKMControlGroupIdentifier course(vorn::UUID::random(), 3);
    ASSERT_TRUE(manager->setProfileCourseConfigurationMetadata({{"mascotType", 2}, {"colorType", 1}}, course));
    ASSERT_TRUE(manager->setProfileCourseConfigurationMetadata({{"colorType", 5}}, course));
    EXPECT_EQ(manager->profileCourseConfigurationMetadataForCourseIdentifier(course),
              (Dictionary{{"mascotType", 2}, {"colorType", 5}}));
    EXPECT_FALSE(manager->profileCourseConfigurationMetadataForCourseIdentifier(RKMControlGroupIdentifier(vorn::UUID::random(), 4)));
}

}  // namespace

namespace {

using puptest::ConfigurationFixture;

// The default ad-hoc configuration is the evaluation's own: no forced value is filtered out of it.
TEST_F(ConfigurationFixture, TheDefaultAdHocConfigurationKeepsAutoAssistAfterAProfileAndWhileForced) {
    const std::string file = userFile("AdHocConfiguration.plist");
    setRegime({PUPControlGroupEnrollmentRecord::Managed});
    ASSERT_TRUE(vorn::removeItem(file));
    ASSERT_TRUE(manager->setProfileConfiguration(std::nullopt));  // the managed regime ends
    EXPECT_TRUE(manager->storedAdHocConfiguration().boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey));

    ASSERT_TRUE(features->setRestrictions({{"Flags", vorn::Value(vorn::Dictionary{{OVKFlagOrvelleAutomaticClassJoiningForced, true}})}}));
    ASSERT_TRUE(vorn::removeItem(file));
    manager->updateEffectiveConfiguration();
    EXPECT_TRUE(manager->storedAdHocConfiguration().boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey));
}

}  // namespace

// One re-evaluation reads the records file once; a record that its clean-up
// removes must not come back from that read.
TEST_F(ConfigurationFixture, ARecordTheCleanUpRemovesIsGoneFromTheSameEvaluation) {
    auto records = setRegime({Type::AdHoc, Type::AdHoc});
    ASSERT_EQ(records.size(), 2u);
    const RKMControlGroupIdentifier removed = records[0]->groupIdentifier();
    auto stored = manager->adHocEnrollmentRecordDictionariesByGroupIdentifier();
    Dictionary tombstoned = *stored.dictionary(removed.stringValue());
    tombstoned.set("Tombstoned", true);
    stored.set(removed.stringValue(), Value(std::move(tombstoned)));
    ASSERT_TRUE(manager->userStore()->pup_setPlistObject(Value(stored), "AdHocEnrollmentRecords.plist"));

    manager->updateEffectiveConfiguration();
    EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(removed));
    EXPECT_TRUE(manager->enrollmentRecordWithIdentifier(records[1]->groupIdentifier()));
    EXPECT_FALSE(manager->adHocEnrollmentRecordDictionariesByGroupIdentifier().contains(removed.stringValue()));
}

// The records read by one re-evaluation are kept for the next while the file
// stays the same; whoever changes it (another writer replacing it, a rewrite
// in place, a removal), the next re-evaluation reads it again.
TEST_F(ConfigurationFixture, KeptRecordsFollowTheFileWhoeverChangesIt) {
    auto records = setRegime({Type::AdHoc, Type::AdHoc});
    ASSERT_EQ(records.size(), 2u);
    const RKMControlGroupIdentifier first = records[0]->groupIdentifier(), second = records[1]->groupIdentifier();
    const Dictionary both = manager->adHocEnrollmentRecordDictionariesByGroupIdentifier();
    const std::string file = userFile("AdHocEnrollmentRecords.plist");
    auto present = [&] {
        return std::pair(bool(manager->enrollmentRecordWithIdentifier(first)), bool(manager->enrollmentRecordWithIdentifier(second)));
    };
    manager->updateEffectiveConfiguration();
    ASSERT_EQ(present(), std::pair(true, true));

    // Another writer replaces the file (a new file under the name).
    Dictionary onlySecond = both;
    onlySecond.erase(first.stringValue());
    PUPFileBackedDirectoryDataStore otherWriter(root + "/users/student/Library/pupild");
    ASSERT_TRUE(otherWriter.pup_setPlistObject(Value(onlySecond), "AdHocEnrollmentRecords.plist"));
    manager->updateEffectiveConfiguration();
    EXPECT_EQ(present(), std::pair(false, true));

    // A rewrite in place: same file, new bytes.
    {
        const vorn::Data bytes = *vorn::PropertyList::encode(Value(both));
        std::FILE* f = std::fopen(file.c_str(), "r+b");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    manager->updateEffectiveConfiguration();
    EXPECT_EQ(present(), std::pair(true, true));

    ASSERT_EQ(::unlink(file.c_str()), 0);
    manager->updateEffectiveConfiguration();
    EXPECT_EQ(present(), std::pair(false, false));
    EXPECT_TRUE(manager->adHocEnrollmentRecordDictionariesByGroupIdentifier().empty());
}
