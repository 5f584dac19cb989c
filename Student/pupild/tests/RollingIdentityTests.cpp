#include "EnrollmentTestSupport.h"

#include "PUPRollingCourseIdentitySet.h"

#include "OrvelleKit/OVKCertificate.h"

namespace {

constexpr double kHour = 3600;
constexpr double kDay = OVKDayInterval;

enum class Active { Old, Staged, Fresh, None };
enum class Staged { Kept, Fresh, None };

struct RefreshCase {
    const char* name;
    std::optional<double> activeLeft;  // seconds until the active certificate ends; none: no active identity
    std::optional<double> stagedLeft;
    const char* certificateSwitch;     // "CERTIFICATE" in the daemon's domain, or nullptr
    bool changed;
    Active active;
    Staged staged;
    bool oldActiveRemoved;
    bool oldStagedRemoved;
};

TEST_F(EnrollmentFixture, RefreshBringsEveryPairToItsSteadyState) {
    const RefreshCase cases[] = {
        {"steady, far from the end", 300 * kDay, std::nullopt, nullptr, false, Active::Old, Staged::None, false, false},
        {"steady pair", 100 * kDay, 360 * kDay, nullptr, false, Active::Old, Staged::Kept, false, false},
        {"half a year before the end: stage", 150 * kDay, std::nullopt, nullptr, true, Active::Old, Staged::Fresh, false, false},
        {"last day: promote the staged one", 10 * kHour, 300 * kDay, nullptr, true, Active::Staged, Staged::None, true, false},
        {"last day, nothing staged: fresh", 10 * kHour, std::nullopt, nullptr, true, Active::Fresh, Staged::None, true, false},
        {"both expired: fresh", -kDay, 10 * kHour, nullptr, true, Active::Fresh, Staged::None, true, true},
        {"staged expiring soon is promoted and restaged", 10 * kHour, 100 * kDay, nullptr, true, Active::Staged, Staged::Fresh,
         true, false},
        {"empty set", std::nullopt, std::nullopt, nullptr, true, Active::Fresh, Staged::None, false, false},
        {"staged only", std::nullopt, 300 * kDay, nullptr, true, Active::Staged, Staged::None, false, false},
        {"stage switch in any case", 300 * kDay, std::nullopt, "StAgE", true, Active::Old, Staged::Fresh, false, false},
        {"expire switch promotes once", 300 * kDay, 300 * kDay, "EXPIRE", true, Active::Staged, Staged::None, true, false},
        {"other switch values do nothing", 300 * kDay, std::nullopt, "later", false, Active::Old, Staged::None, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->setObject(c.certificateSwitch ? vorn::Value(c.certificateSwitch) : vorn::Value(), "CERTIFICATE");
        std::optional<vorn::Data> active, staged;
        if (c.activeLeft) active = identityEndingIn(*c.activeLeft);
        if (c.stagedLeft) staged = identityEndingIn(*c.stagedLeft);
        PUPRollingCourseIdentitySet set(active, staged, "student-7", RKMControlGroupIdentifier(vorn::UUID::random(), 7));

        EXPECT_EQ(set.refreshIdentities(), c.changed);

        const auto& nowActive = set.activeIdentityPersistentID();
        switch (c.active) {
        case Active::Old: EXPECT_EQ(nowActive, active); break;
        case Active::Staged: EXPECT_EQ(nowActive, staged); break;
        case Active::None: EXPECT_FALSE(nowActive); break;
        case Active::Fresh:
            ASSERT_TRUE(nowActive);
            EXPECT_NE(nowActive, active);
            EXPECT_NE(nowActive, staged);
            EXPECT_TRUE(exists(*nowActive));
            break;
        }
        const auto& nowStaged = set.stagedIdentityPersistentID();
        switch (c.staged) {
        case Staged::Kept: EXPECT_EQ(nowStaged, staged); break;
        case Staged::None: EXPECT_FALSE(nowStaged); break;
        case Staged::Fresh:
            ASSERT_TRUE(nowStaged);
            EXPECT_NE(nowStaged, staged);
            EXPECT_TRUE(exists(*nowStaged));
            break;
        }
        if (active) {
            EXPECT_EQ(!exists(*active), c.oldActiveRemoved);
        }
        if (staged) {
            EXPECT_EQ(!exists(*staged), c.oldStagedRemoved);
        }
        // A second refresh finds the steady state (the switches aside).
        if (!c.certificateSwitch) {
            EXPECT_FALSE(set.refreshIdentities());
        }
    }
}

TEST_F(EnrollmentFixture, TheClockMovesAPairThroughStagingAndPromotion) {
    PUPRollingCourseIdentitySet set(std::nullopt, std::nullopt, "student-7", RKMControlGroupIdentifier(vorn::UUID::random(), 7));
    ASSERT_TRUE(set.refreshIdentities());
    const auto first = *set.activeIdentityPersistentID();
    auto certificate = keychain()->certificateWithPersistentID(first);
    ASSERT_TRUE(certificate);
    const auto& name = certificate->commonNames().front();
    EXPECT_EQ(name.rfind("member: student-7 ", 0), 0u) << name;
    EXPECT_TRUE(vorn::UUID::fromString(name.substr(std::string("member: student-7 ").size())));
    const double lifetime = certificate->validityDateInterval().endDate.timeIntervalSinceDate(now());

    loop.manualClock().advance(lifetime - OVKHalfYearInterval - kHour);
    EXPECT_FALSE(set.refreshIdentities());
    loop.manualClock().advance(2 * kHour);
    ASSERT_TRUE(set.refreshIdentities());
    const auto staged = *set.stagedIdentityPersistentID();

    loop.manualClock().advance(OVKHalfYearInterval - kDay);
    ASSERT_TRUE(set.refreshIdentities());
    EXPECT_EQ(set.activeIdentityPersistentID(), staged);
    EXPECT_FALSE(exists(first));
}

TEST_F(EnrollmentFixture, SwitchesOfAnotherDefaultsDomainAreIgnored) {
    auto other = *vorn::UserDefaults::makeForSystem("com.example.other");
    other->setObject(vorn::Value("stage"), "CERTIFICATE");
    vorn::UserDefaults::setStandardUserDefaults(other);
    PUPRollingCourseIdentitySet set(identityEndingIn(300 * kDay), std::nullopt, "s", std::nullopt);
    EXPECT_FALSE(set.refreshIdentities());
    vorn::UserDefaults::setStandardUserDefaults(defaults);
    defaults->setObject(vorn::Value(7), "CERTIFICATE");  // not a string: absent
    EXPECT_FALSE(set.refreshIdentities());
}

TEST_F(EnrollmentFixture, ACorruptStagedNameIsFlushedAndReplaced) {
    const auto corrupt = identityEndingIn(300 * kDay, "member: member: s 1");
    const auto fine = identityEndingIn(300 * kDay, "member: s 2");
    PUPRollingCourseIdentitySet set(identityEndingIn(100 * kDay), corrupt, "s", std::nullopt);
    EXPECT_TRUE(set.migrateFromCorruptStagedCertificateCommonNames());
    EXPECT_FALSE(exists(corrupt));
    ASSERT_TRUE(set.stagedIdentityPersistentID());
    EXPECT_NE(*set.stagedIdentityPersistentID(), corrupt);
    PUPRollingCourseIdentitySet healthy(identityEndingIn(100 * kDay), fine, "s", std::nullopt);
    EXPECT_FALSE(healthy.migrateFromCorruptStagedCertificateCommonNames());
    EXPECT_TRUE(exists(fine));
}

TEST_F(EnrollmentFixture, SetDictionaryFormsEqualityAndClassMatch) {
    const vorn::Data a{1, 2}, b{3};
    auto group = RKMControlGroupIdentifier(vorn::UUID::random(), 9);
    PUPRollingCourseIdentitySet course(a, b, "u", group);
    auto back = PUPRollingCourseIdentitySet::initWithDictionary(course.dictionaryValue());
    EXPECT_TRUE(back->isEqual(course));
    EXPECT_EQ(back->hash(), course.hash());

    auto noGroup = PUPRollingCourseIdentitySet::initWithDictionary({{"activeIdentityPersistentID", a}});
    ASSERT_TRUE(noGroup->groupIdentifier());
    EXPECT_EQ(noGroup->groupIdentifier()->groupID(), 0);
    auto badGroup = PUPRollingCourseIdentitySet::initWithDictionary({{"groupIdentifier", "nope"}});
    EXPECT_FALSE(badGroup->groupIdentifier());
    auto wrongTypes = PUPRollingCourseIdentitySet::initWithDictionary(
        {{"activeIdentityPersistentID", "text"}, {"userIdentifier", 5}});
    EXPECT_FALSE(wrongTypes->activeIdentityPersistentID());
    EXPECT_FALSE(wrongTypes->userIdentifier());

    PUPRollingUserIdentitySet user(a, b, "u");
    PUPRollingDeviceIdentitySet device(a, b, "u");
    EXPECT_FALSE(user.isEqual(device));
    EXPECT_FALSE(device.isEqual(user));
    EXPECT_EQ(device.commonNamePrefix(), "member: u");
    EXPECT_EQ(user.commonNamePrefix(), "u");
}

}  // namespace
