#include "EnrollmentTestSupport.h"

#include "PUPAdHocConfigurationIdentityDeleter.h"
#include "PUPConfigurationManager.h"
#include "PUPControlGroupEnrollmentRecord.h"
#include "PUPEnrollmentRecordDeleter.h"

#include "OrvelleKit/OVKError.h"

#include <cstdlib>

#include <ctime>

namespace {

using vorn::Dictionary;
using vorn::Value;

const RKMControlGroupIdentifier kGroup(*vorn::UUID::fromString("6A1B1A7E-0000-4000-8000-0000000000A1"), 3);

Dictionary minimal() {
    return {{"GroupIdentifier", kGroup.stringValue()}, {"GroupDisplayName", "Physics"}, {"AnchorCertificatePersistentIDs", vorn::Array{}}};
}

Dictionary with(Dictionary base, const char* key, Value value) {
    base.set(key, std::move(value));
    return base;
}

Dictionary without(Dictionary base, const char* key) {
    base.erase(key);
    return base;
}

TEST_F(EnrollmentFixture, TheLoaderRefusesDictionariesWithoutTheRequiredFields) {
    const std::pair<const char*, Dictionary> refused[] = {
        {"no identifier", without(minimal(), "GroupIdentifier")},
        {"identifier not a string", with(minimal(), "GroupIdentifier", 7)},
        {"identifier does not parse", with(minimal(), "GroupIdentifier", "bogus")},
        {"name is a number", with(minimal(), "GroupDisplayName", 5)},
        {"no anchors", without(minimal(), "AnchorCertificatePersistentIDs")},
        {"anchors not an array", with(minimal(), "AnchorCertificatePersistentIDs", vorn::Data{1})},
    };
    for (const auto& [name, dictionary] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PUPControlGroupEnrollmentRecord::initWithDictionary(dictionary, 1, false));
    }
    EXPECT_TRUE(PUPControlGroupEnrollmentRecord::initWithDictionary(minimal(), 1, false));
}

TEST_F(EnrollmentFixture, ValuesOfTheWrongTypeCountAsAbsent) {
    auto dictionary = minimal();
    dictionary.set("GroupMascotType", "seven");
    dictionary.set("GroupColorType", Dictionary{});
    dictionary.set("Tombstoned", "yes");
    dictionary.set("RequestingUnenroll", vorn::Array{});
    dictionary.set("AutomaticRemovalDate", "tomorrow");
    dictionary.set("GroupDescription", 12);
    dictionary.set("GroupUser", "ada");
    dictionary.set("AnchorCertificatePersistentIDs", vorn::Array{Value(vorn::Data{1}), Value("not data")});
    dictionary.set("InstructorsByIdentifier", Dictionary{{"t", Value(3)}});
    auto record = PUPControlGroupEnrollmentRecord::initWithDictionary(dictionary, 1, false);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->groupMascotType(), 0u);
    EXPECT_EQ(record->groupColorType(), 0u);
    EXPECT_FALSE(record->isTombstoned());
    EXPECT_FALSE(record->isRequestingUnenroll());
    EXPECT_FALSE(record->automaticRemovalDate());
    EXPECT_FALSE(record->groupDescription());
    EXPECT_FALSE(record->groupUser());
    EXPECT_EQ(record->trustedAnchorCertificatePersistentIDs(), std::vector<vorn::Data>{vorn::Data{1}});
    EXPECT_TRUE(record->instructorsByIdentifier().empty());
}

TEST_F(EnrollmentFixture, RecordsRoundTripThroughTheirDictionaryForm) {
    OVKUser student;
    student.setUserIdentifier("ada");
    student.setDisplayName("Ada");
    OVKUser teacher;
    teacher.setUserIdentifier("grace");
    PUPControlGroupEnrollmentRecord::Fields full;
    full.groupIdentifier = kGroup;
    full.groupName = "Physics";
    full.groupDescription = "Waves";
    full.groupMascotType = 4;
    full.groupColorType = 2;
    full.rollingCourseIdentitySet = std::make_shared<PUPRollingCourseIdentitySet>(vorn::Data{9}, std::nullopt, "ada", kGroup);
    full.instructorsByIdentifier = {{"grace", teacher}};
    full.trustedAnchorCertificatePersistentIDs = {vorn::Data{1}, vorn::Data{2}};
    full.groupUser = student;
    full.requestingUnenroll = true;
    full.automaticRemovalDate = vorn::Date(8e8);
    full.type = PUPControlGroupEnrollmentRecord::AdHoc;
    PUPControlGroupEnrollmentRecord::Fields bare;
    bare.groupIdentifier = kGroup;
    bare.groupName = "Bare";
    bare.type = PUPControlGroupEnrollmentRecord::AdHoc;

    for (const auto& fields : {full, bare}) {
        SCOPED_TRACE(fields.groupName);
        PUPControlGroupEnrollmentRecord record(fields);
        auto dictionary = record.dictionaryValue();
        EXPECT_TRUE(dictionary.dictionary("InstructorsByIdentifier"));  // written even when empty
        EXPECT_EQ(dictionary.contains("GroupDescription"), bool(fields.groupDescription));
        EXPECT_EQ(dictionary.contains("AutomaticRemovalDate"), bool(fields.automaticRemovalDate));
        EXPECT_EQ(dictionary.contains("GroupUser"), bool(fields.groupUser));
        auto back = PUPControlGroupEnrollmentRecord::initWithDictionary(dictionary, 1, false);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(record));
        EXPECT_EQ(back->hash(), record.hash());
        // A record stored without a set comes back with an empty one of its own.
        EXPECT_EQ(fields.rollingCourseIdentitySet ? back->dictionaryValue()
                                                  : without(back->dictionaryValue(), "RollingCourseIdentitySet"),
                  dictionary);
    }
    PUPControlGroupEnrollmentRecord record(full);
    EXPECT_EQ(record.groupUser()->role(), OVKUserRoleStudent);
    EXPECT_EQ(record.instructorsByIdentifier().at("grace").role(), OVKUserRoleInstructor);
}

TEST_F(EnrollmentFixture, ALegacyPrivateIdentityBecomesTheRollingSet) {
    auto dictionary = with(minimal(), "PrivateIdentity",
                           Dictionary{{"IdentityPersistentID", vorn::Data{5}}, {"StagedIdentityPersistentID", vorn::Data{6}}});
    dictionary.set("RollingCourseIdentitySet", Dictionary{{"activeIdentityPersistentID", vorn::Data{1}}});
    auto record = PUPControlGroupEnrollmentRecord::initWithDictionary(dictionary, 1, false);
    ASSERT_TRUE(record && record->rollingCourseIdentitySet());
    const auto& set = *record->rollingCourseIdentitySet();
    EXPECT_EQ(set.activeIdentityPersistentID(), vorn::Data{5});
    EXPECT_EQ(set.stagedIdentityPersistentID(), vorn::Data{6});
    EXPECT_TRUE(vorn::UUID::fromString(set.userIdentifier().value_or("")));  // no student identifier: a random one
    EXPECT_EQ(set.groupIdentifier(), kGroup);
    auto written = record->dictionaryValue();
    EXPECT_FALSE(written.contains("PrivateIdentity"));
    EXPECT_EQ(written.dictionary("RollingCourseIdentitySet")->data("activeIdentityPersistentID"), vorn::Data{5});

    auto plain = PUPControlGroupEnrollmentRecord::initWithDictionary(
        with(minimal(), "GroupUser", Dictionary{{"kOVKEDUUserIdentifierKey", "ada"}}), 1, false);
    ASSERT_TRUE(plain->rollingCourseIdentitySet());
    EXPECT_FALSE(plain->rollingCourseIdentitySet()->activeIdentityPersistentID());
    EXPECT_EQ(plain->rollingCourseIdentitySet()->userIdentifier(), plain->groupUser()->userIdentifier());
}

TEST_F(EnrollmentFixture, CopyKeepsTypeAndHiddenAndNeverTouchesTheKeychain) {
    const auto corrupt = identityEndingIn(300 * OVKDayInterval, "member: member: s 1");
    PUPControlGroupEnrollmentRecord::Fields f;
    f.groupIdentifier = kGroup;
    f.groupName = "Roster";
    f.type = PUPControlGroupEnrollmentRecord::SchoolRoster;
    f.hidden = true;
    f.rollingCourseIdentitySet = std::make_shared<PUPRollingCourseIdentitySet>(std::nullopt, corrupt, "s", kGroup);
    PUPControlGroupEnrollmentRecord record(f);
    auto copy = record.copy();
    EXPECT_EQ(copy->type(), PUPControlGroupEnrollmentRecord::SchoolRoster);
    EXPECT_TRUE(copy->isHidden());
    EXPECT_EQ(copy->rollingCourseIdentitySet()->stagedIdentityPersistentID(), corrupt);
    EXPECT_TRUE(exists(corrupt));
    // Loading from the store does migrate.
    auto loaded = PUPControlGroupEnrollmentRecord::initWithDictionary(record.dictionaryValue(), 1, false);
    EXPECT_FALSE(exists(corrupt));
    EXPECT_NE(loaded->rollingCourseIdentitySet()->stagedIdentityPersistentID(), corrupt);
}

TEST_F(EnrollmentFixture, EqualRecordsHashAlikeWhateverTheirTypeOrIdentities) {
    PUPControlGroupEnrollmentRecord adHoc(kGroup, PUPControlGroupEnrollmentRecord::AdHoc);
    PUPControlGroupEnrollmentRecord roster(kGroup, PUPControlGroupEnrollmentRecord::SchoolRoster);
    roster.setRollingCourseIdentitySet(std::make_shared<PUPRollingCourseIdentitySet>(vorn::Data{1}, std::nullopt, "x", kGroup));
    EXPECT_TRUE(adHoc.isEqual(roster));
    EXPECT_EQ(adHoc.hash(), roster.hash());
    PUPControlGroupEnrollmentRecord managed(kGroup, PUPControlGroupEnrollmentRecord::Managed);
    EXPECT_FALSE(adHoc.isEqual(managed));  // the managed flag is compared
    PUPControlGroupEnrollmentRecord odd(kGroup, PUPControlGroupEnrollmentRecord::Type(7));
    EXPECT_EQ(odd.ovkCourseType(), 1u);
}

// A day the clocks go forward has 23 hours: the record whose removal day is
// tomorrow is still kept on it.
TEST(EnrollmentRecord, TheRemovalDayIsACalendarDayAcrossAClockChange) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // clocks go forward on the last Sunday of March
    ::tzset();
    std::tm local{};
    local.tm_year = 2026 - 1900, local.tm_mon = 2, local.tm_mday = 29, local.tm_hour = 0, local.tm_isdst = -1;
    const auto startOfShortDay = vorn::Date::fromUnixTime(double(std::mktime(&local)));
    local.tm_mday = 30, local.tm_isdst = -1;
    const auto startOfNextDay = vorn::Date::fromUnixTime(double(std::mktime(&local)));
    ASSERT_EQ(startOfNextDay.timeIntervalSince1970() - startOfShortDay.timeIntervalSince1970(), 23 * 3600.0);

    PUPControlGroupEnrollmentRecord record(kGroup, PUPControlGroupEnrollmentRecord::AdHoc);
    record.setAutomaticRemovalDate(startOfNextDay);
    EXPECT_FALSE(record.shouldRemoveRecordToday(startOfShortDay.addingTimeInterval(60)));
    EXPECT_TRUE(record.shouldRemoveRecordToday(startOfNextDay.addingTimeInterval(60)));
    if (saved) ::setenv("TZ", previous.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST_F(EnrollmentFixture, RemovalDayAndCredentialChecks) {
    PUPControlGroupEnrollmentRecord record(kGroup, PUPControlGroupEnrollmentRecord::AdHoc);
    // The start of today: the removal day of a date that lies the cleanup span back.
    const auto today = PUPConfigurationManager::removalDateFromBaseDate(
        now().addingTimeInterval(-OVKDayInterval * double(OVKOrvelleEnrollmentRecordMaxDaysBeforeCleanup)));
    const std::pair<std::optional<vorn::Date>, bool> days[] = {
        {today, true}, {today.addingTimeInterval(-OVKDayInterval), true}, {today.addingTimeInterval(OVKDayInterval), false}};
    for (const auto& [removal, expected] : days) {
        record.setAutomaticRemovalDate(removal);
        EXPECT_EQ(record.shouldRemoveRecordToday(now()), expected) << removal->description();
        EXPECT_FALSE(record.shouldRemoveRecordToday(std::nullopt));
    }

    record.setRollingCourseIdentitySet(
        std::make_shared<PUPRollingCourseIdentitySet>(identityEndingIn(OVKDayInterval), std::nullopt, "s", kGroup));
    EXPECT_TRUE(record.studentCredentialsAreValid());
    defaults->setBool(true, "ExpireStudentCredentials");
    EXPECT_FALSE(record.studentCredentialsAreValid());
    EXPECT_TRUE(PUPControlGroupEnrollmentRecord(kGroup, PUPControlGroupEnrollmentRecord::SchoolRoster).studentCredentialsAreValid());

    const auto first = anchorCertificate("t1"), second = anchorCertificate("t2"), expired = anchorCertificate("t3", -OVKDayInterval);
    record.setTrustedAnchorCertificatePersistentIDs({first, expired, second});
    const std::pair<std::int64_t, std::vector<vorn::Data>> drops[] = {{0, {first, second}}, {1, {first}}, {5, {}}, {-2, {first, second}}};
    for (const auto& [drop, expected] : drops) {
        defaults->setObject(Value(drop), "NumberExpiredInstructorCertificates");
        EXPECT_EQ(record.validTrustedAnchorPersistentIDs(), expected) << drop;
    }
}

// MARK: - Deleting records

struct DeleterFixture : EnrollmentFixture {
    std::shared_ptr<PUPControlGroupEnrollmentRecord> course(std::uint16_t number, std::vector<vorn::Data> anchors,
                                                            std::optional<vorn::Data> active, std::optional<vorn::Data> staged) {
        PUPControlGroupEnrollmentRecord::Fields f;
        f.groupIdentifier = RKMControlGroupIdentifier(kGroup.organizationUUID(), number);
        f.groupName = "c" + std::to_string(number);
        f.trustedAnchorCertificatePersistentIDs = std::move(anchors);
        f.rollingCourseIdentitySet = std::make_shared<PUPRollingCourseIdentitySet>(active, staged, "s", f.groupIdentifier);
        f.type = PUPControlGroupEnrollmentRecord::AdHoc;
        return std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(f));
    }
};

TEST_F(DeleterFixture, TheDeleterCasesInOrder) {
    // Each step deletes from what the previous one left, as the manager does.
    const auto sharedAnchor = anchorCertificate("shared"), ownAnchor = anchorCertificate("own");
    const auto device = identityEndingIn(300 * OVKDayInterval), staged = identityEndingIn(300 * OVKDayInterval);
    const auto own = identityEndingIn(300 * OVKDayInterval);
    auto a = course(1, {sharedAnchor, ownAnchor}, device, staged);
    auto b = course(2, {sharedAnchor}, device, std::nullopt);
    auto c = course(3, {}, own, std::nullopt);
    PUPEnrollmentRecordDeleter::Table table{{a->groupIdentifier(), a}, {b->groupIdentifier(), b}, {c->groupIdentifier(), c}};
    const RKMControlGroupIdentifier unknown(kGroup.organizationUUID(), 99);
    struct Step {
        const char* name;
        std::set<RKMControlGroupIdentifier> remove;
        std::vector<vorn::Data> gone, kept;
        std::size_t remaining;
        bool partial;
    } steps[] = {
        {"nothing", {}, {}, {sharedAnchor, ownAnchor, device, staged, own}, 3, false},
        {"a shares its anchor and identity with b", {a->groupIdentifier()}, {ownAnchor, staged}, {sharedAnchor, device, own}, 2, false},
        {"c and an unknown course", {c->groupIdentifier(), unknown}, {own}, {sharedAnchor, device}, 1, true},
        {"the last sharer", {b->groupIdentifier()}, {sharedAnchor, device}, {}, 0, false},
    };
    for (const auto& k : steps) {
        SCOPED_TRACE(k.name);
        auto result = PUPEnrollmentRecordDeleter(table, k.remove).deleteEnrollmentRecords();
        table = result.remainingRecordsByIdentifier();
        EXPECT_EQ(table.size(), k.remaining);
        for (const auto& item : k.gone) EXPECT_FALSE(exists(item));
        for (const auto& item : k.kept) EXPECT_TRUE(exists(item));
        ASSERT_EQ(bool(result.error()), k.partial);
        if (k.partial) {
            EXPECT_TRUE(result.error()->is(OVKErrorDomain, 29));
            const auto* partial = result.error()->userInfo.dictionary("OVKPartialErrorsByItemIdentifier");
            ASSERT_TRUE(partial);
            EXPECT_EQ(partial->keys(), std::vector<std::string>{unknown.stringValue()});
            EXPECT_TRUE(vorn::Error::fromDictionary(*partial->dictionary(unknown.stringValue()))->is(OVKErrorDomain, 202));
        }
    }
}

TEST_F(DeleterFixture, RetiredConfigurationIdentitiesLeaveTheirKeysAndUnclaimedItems) {
    const auto claimed = identityEndingIn(300 * OVKDayInterval), loose = identityEndingIn(300 * OVKDayInterval);
    const auto rollingActive = identityEndingIn(300 * OVKDayInterval);
    auto record = course(1, {}, claimed, std::nullopt);
    const Dictionary untouched{{kOVKAdHocConfigurationEnabledKey, true}};
    EXPECT_EQ(PUPAdHocConfigurationIdentityDeleter(untouched, {record}).deleteIdentities(), untouched);

    Dictionary configuration = untouched;
    configuration.set(kOVKAdHocConfigurationStudentIdentityPersistentIDKey, claimed);
    configuration.set(kOVKAdHocConfigurationStagedStudentIdentityPersistentIDKey, loose);
    configuration.set(kOVKAdHocConfigurationRollingDeviceIdentitySetKey,
                      Dictionary{{"activeIdentityPersistentID", rollingActive}});
    EXPECT_EQ(PUPAdHocConfigurationIdentityDeleter(configuration, {record}).deleteIdentities(), untouched);
    EXPECT_TRUE(exists(claimed));
    EXPECT_FALSE(exists(loose));
    EXPECT_FALSE(exists(rollingActive));
}

}  // namespace
