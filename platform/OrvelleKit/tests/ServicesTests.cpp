#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFakeInternetDateProvider.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKPlatformInternetDateProvider.h"
#include "OrvelleKit/OVKStudentKeepAliveFile.h"
#include "OrvelleKit/OVKUsageStatistics.h"

#include "TempRoot.h"

#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class ServicesTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop_;
    TempRoot root_;
    std::string folder() const { return root_.path() + "/system/Library/OrvelleKit"; }
};

class CountingObserver : public OVKRestrictionsObserver {
public:
    void restrictionsDidChange() override { ++calls; }
    int calls = 0;
};

TEST_F(ServicesTest, FeatureDataStoreAnswersRestrictionThenScopedThenUnscopedValue) {
    OVKFeatureDataStore_Vorn store(folder());
    store.setBoolValue(true, true, "Lock", std::nullopt);   // unscoped: yes, ask
    store.setBoolValue(false, false, "Lock", "GROUP-A");    // scoped: no
    store.setBoolValue(true, false, "Observe", std::nullopt);
    ASSERT_TRUE(store.setRestrictions({{"Features", vorn::Dictionary{{"Observe", OVKFeatureBoolTypeNo}}}}));

    struct Case {
        const char* setting;
        std::optional<std::string> configuration;
        std::int64_t type;
        bool ask;
    };
    const Case cases[] = {
        {"Lock", std::nullopt, OVKFeatureBoolTypeYes, true},
        {"Lock", "GROUP-A", OVKFeatureBoolTypeNo, false},
        {"Lock", "GROUP-B", OVKFeatureBoolTypeYes, true},      // no scoped value: the unscoped one
        {"Observe", std::nullopt, OVKFeatureBoolTypeNo, false},  // the restriction wins
        {"Observe", "GROUP-A", OVKFeatureBoolTypeNo, false},
        {"Unknown", std::nullopt, OVKFeatureBoolTypeUnset, false},
    };
    for (const auto& c : cases) {
        bool ask = !c.ask;
        EXPECT_EQ(store.effectiveValueForSetting(c.setting, c.configuration, &ask), c.type) << c.setting;
        EXPECT_EQ(ask, c.ask) << c.setting;
    }
    EXPECT_EQ(store.boolRestrictionForFeature("Observe"), OVKFeatureBoolTypeNo);
    EXPECT_EQ(store.boolRestrictionForFeature("Lock"), OVKFeatureBoolTypeUnset);

    // Another store over the same files (a restart) reads the same.
    OVKFeatureDataStore_Vorn again(folder());
    bool ask = false;
    EXPECT_EQ(again.effectiveValueForSetting("Lock", "GROUP-A", &ask), OVKFeatureBoolTypeNo);
    EXPECT_EQ(again.effectiveBoolValueForSetting("Lock", &ask), OVKFeatureBoolTypeYes);
    EXPECT_TRUE(ask);
    EXPECT_EQ(again.boolRestrictionForFeature("Observe"), OVKFeatureBoolTypeNo);
}

TEST_F(ServicesTest, FeatureDataStoreTellsLiveObserversOfRealRestrictionChanges) {
    OVKFeatureDataStore_Vorn store(folder());
    auto observer = std::make_shared<CountingObserver>();
    auto gone = std::make_shared<CountingObserver>();
    store.addRestrictionsObserver(observer);
    store.addRestrictionsObserver(gone);
    gone.reset();

    const vorn::Dictionary forced = {{"Flags", vorn::Dictionary{{OVKFlagOrvelleAutomaticClassJoiningForced, true}}}};
    ASSERT_TRUE(store.setRestrictions(forced));
    EXPECT_EQ(observer->calls, 1);
    EXPECT_TRUE(store.isOrvelleAutomaticClassJoiningForced());
    EXPECT_FALSE(store.isOrvelleUnpromptedScreenObservationForced());

    store.reload();  // nothing changed on disk
    EXPECT_EQ(observer->calls, 1);

    // Another process rewrites the restrictions file; a reload notices.
    ASSERT_TRUE(vorn::writePropertyListFile(folder() + "/Restrictions.plist", vorn::Value(vorn::Dictionary{})));
    store.reload();
    EXPECT_EQ(observer->calls, 2);
    EXPECT_FALSE(store.isOrvelleAutomaticClassJoiningForced());

    store.removeRestrictionsObserver(observer);
    ASSERT_TRUE(store.setRestrictions(forced));
    EXPECT_EQ(observer->calls, 2);
}

TEST_F(ServicesTest, FeatureDataStoreSurvivesADamagedFileAndConcurrentUse) {
    ASSERT_TRUE(vorn::createDirectory(folder()));
    ASSERT_TRUE(vorn::writeFileAtomically(folder() + "/FeatureSettings.plist", vorn::Data{'b', 'a', 'd'}));
    OVKFeatureDataStore_Vorn store(folder());
    EXPECT_TRUE(store.lastError());
    EXPECT_EQ(store.effectiveBoolValueForSetting("Lock", nullptr), OVKFeatureBoolTypeUnset);

    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) store.setBoolValue(i % 2 == 0, false, "S" + std::to_string(i % 5), std::nullopt);
    });
    for (int i = 0; i < 50; ++i) (void)store.effectiveBoolValueForSetting("S" + std::to_string(i % 5), nullptr);
    writer.join();
    EXPECT_EQ(store.effectiveBoolValueForSetting("S4", nullptr), OVKFeatureBoolTypeNo);  // i = 49 wrote last
}

TEST_F(ServicesTest, InternetDateComesFromTheSettingOrTheClockOnTheMainLoop) {
    OVKPlatformInternetDateProvider::setSharedProvider(nullptr);
    auto defaults = vorn::UserDefaults::makeForSystem(OVKInternetDateDefaultsDomain);
    ASSERT_TRUE(defaults);
    std::optional<vorn::Expected<vorn::Date>> answer;
    auto fetch = [&] {
        answer.reset();
        OVKPlatformInternetDateProvider::sharedProvider()->fetchInternetDateWithCompletion(
            [&](vorn::Expected<vorn::Date> date) { answer = date; });
        EXPECT_FALSE(answer);  // never inline
        loop_.runUntilIdle();
        EXPECT_TRUE(answer);
    };

    const vorn::Date before = vorn::Date::now();
    fetch();
    ASSERT_TRUE(answer && *answer);
    EXPECT_GE(**answer, before);

    ASSERT_TRUE((*defaults)->setObject(vorn::Value(vorn::Date(800000000.0)), OVKInternetDateKey));
    fetch();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, vorn::Date(800000000.0));

    ASSERT_TRUE((*defaults)->setBool(true, OVKInternetDateUnavailableKey));
    fetch();
    ASSERT_TRUE(answer && !*answer);
    EXPECT_TRUE(answer->error().is(OVKErrorDomain, OVKErrorCodeInternetDateUnavailable));

    auto fake = std::make_shared<OVKFakeInternetDateProvider>(vorn::Date(5.0));
    OVKPlatformInternetDateProvider::setSharedProvider(fake);
    fetch();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, vorn::Date(5.0));
    EXPECT_EQ(fake->fetchCount(), 1);
    OVKPlatformInternetDateProvider::setSharedProvider(nullptr);
}

TEST_F(ServicesTest, UsageCountersAreRecordedToTheFileAndConfigurationFiguresReset) {
    OVKUsageStatistics::logDidModifyPermission();
    OVKUsageStatistics::logDidModifyPermission();
    OVKUsageStatistics::logDidShareLink();
    OVKUsageStatistics::logCourseCount(3);
    OVKUsageStatistics::logWillAutomaticallyJoinCourses(true);
    auto stored = vorn::readPropertyListFile(OVKUsageStatistics::filePath());
    ASSERT_TRUE(stored && stored->asDictionary());
    EXPECT_EQ(*stored->asDictionary(), (vorn::Dictionary{{"DidModifyPermission", 2},
                                                         {"DidShareLink", 1},
                                                         {"CourseCount", 3},
                                                         {"WillAutomaticallyJoinCourses", 1}}));
    OVKUsageStatistics::resetConfigurationCounts();
    EXPECT_EQ(OVKUsageStatistics::counters(), (vorn::Dictionary{{"DidModifyPermission", 2}, {"DidShareLink", 1}}));
}

TEST_F(ServicesTest, KeepAliveMarkerComesAndGoes) {
    EXPECT_FALSE(OVKStudentKeepAliveFile::exists());
    ASSERT_TRUE(OVKStudentKeepAliveFile::createWithError());
    ASSERT_TRUE(OVKStudentKeepAliveFile::createWithError());  // again: still fine
    EXPECT_TRUE(OVKStudentKeepAliveFile::exists());
    EXPECT_EQ(OVKStudentKeepAliveFile::marker().path().rfind(root_.path(), 0), 0u);
    ASSERT_TRUE(OVKStudentKeepAliveFile::deleteWithError());
    ASSERT_TRUE(OVKStudentKeepAliveFile::deleteWithError());  // a missing marker is no error
    EXPECT_FALSE(OVKStudentKeepAliveFile::exists());
}

TEST(OVKHelpers, TextHelpers) {
    EXPECT_EQ(ovk_hexString({0x00, 0x0A, 0xFF}), "000AFF");
    EXPECT_EQ(ovk_sha1Hash("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    struct Case {
        const char* passcode;
        bool fourDigits;
    };
    for (const Case& c : {Case{"1234", true}, Case{"0000", true}, Case{"123", false}, Case{"12345", false},
                          Case{"12a4", false}, Case{"", false}, Case{"１２３４", false}})
        EXPECT_EQ(ovk_isFourDigitPasscode(c.passcode), c.fourDigits) << c.passcode;
    EXPECT_EQ(ovk_stringByRemovingSuffix("AirPlay-screen", "-screen"), "AirPlay");
    EXPECT_EQ(ovk_stringByRemovingSuffix("AirPlay", "-screen"), "AirPlay");
    auto lengths = ovk_mapUsingBlock(std::vector<std::string>{"a", "", "abc"}, [](const std::string& s) {
        return s.empty() ? std::nullopt : std::optional<std::size_t>(s.size());
    });
    EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 3}));
}

TEST_F(ServicesTest, LocalizedTextsComeFromTheBundleOrAreTheEnglishKey) {
    std::string folder = ovk_bundleResourcesFolder() + "/de.lproj";
    ASSERT_TRUE(vorn::createDirectory(folder));
    ASSERT_TRUE(vorn::writePropertyListFile(folder + "/Localizable.strings", vorn::Value(vorn::Dictionary{{"Favorites", "Favoriten"}})));
    ::setenv("VORN_LANGUAGES", "de", 1);
    EXPECT_EQ(OVKLocalizedString("Favorites"), "Favoriten");
    EXPECT_EQ(OVKLocalizedString("Class"), "Class");  // no translation: the English key
    ::unsetenv("VORN_LANGUAGES");
}

TEST(OVKHelpers, StateHandlersJoinTheStateDump) {
    auto token = OVKLogAddStateHandler("OVKTest", [] { return std::string("state text"); });
    auto state = vorn::LogSystem::collectState();
    EXPECT_NE(std::find(state.begin(), state.end(), std::make_pair(std::string("OVKTest"), std::string("state text"))),
              state.end());
    OVKLogRemoveStateHandler(token);
    state = vorn::LogSystem::collectState();
    for (const auto& entry : state) EXPECT_NE(entry.first, "OVKTest");
}

}  // namespace
