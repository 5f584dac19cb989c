// App launching: the launch retries on the manual clock, launchability with
// and without the snapshot cache, the apps that handle a URL, and the app
// whitelist with its restriction client.
#include "DeviceTestSupport.h"

#include "PUPAppLaunchabilityInfo.h"
#include "PUPAppLockClientRestrictions.h"
#include "PUPAppWhitelist.h"
#include "PUPApplicationWorkspace.h"
#include "PUPDevice.h"
#include "PUPProfileConnectionAdditions.h"
#include "PUPURLAdditions.h"
#include "PUPOpenAppUsingVantryOperation.h"
#include "PUPVantryBackedAppLauncher.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSOpenApplicationService.h"
#include "KIP/SystemNotificationCenter.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKError.h"

#include <deque>

namespace {

using vorn::Array;
using vorn::Dictionary;
using vorn::Value;

// A launch service that answers from a script and notes when each call came.
struct ScriptedLaunchService : vorn::DSOpenApplicationService {
    std::deque<std::optional<vorn::Error>> answers;
    std::vector<double> calls;
    std::vector<std::string> opened;
    void openApplication(const std::string& bundleIdentifier, const Dictionary&,
                         std::function<void(std::optional<vorn::Error>)> completion) override {
        calls.push_back(vorn::RunLoop::main().now());
        opened.push_back(bundleIdentifier);
        auto answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        completion(answer);
    }
};

Dictionary app(const std::string& identifier, bool restricted = false) {
    return {{vorn::kDSApplicationIdentifierKey, identifier}, {vorn::kDSApplicationRestrictedKey, restricted}};
}

class LaunchTest : public puptest::TemporaryRootFixture {
protected:
    std::shared_ptr<ScriptedLaunchService> service = std::make_shared<ScriptedLaunchService>();
    void SetUp() override {
        TemporaryRootFixture::SetUp();
        vorn::DSOpenApplicationService::setShared(service);
    }
    void TearDown() override {
        vorn::DSOpenApplicationService::setShared(nullptr);
        TemporaryRootFixture::TearDown();
    }
    // Runs one launch to its end on the manual clock.
    std::optional<std::optional<vorn::Error>> launch(const std::string& identifier = "com.quorvin.notes") {
        std::optional<std::optional<vorn::Error>> result;
        PUPVantryBackedAppLauncher().openBundleIdentifier(identifier, [&](std::optional<vorn::Error> e) { result = e; });
        for (int i = 0; i < 20 && !result; ++i) loop.advanceBy(0.05);
        return result;
    }
};

vorn::Error denied(long reason) { return vorn::DSOpenApplicationService::serviceError(reason, "com.quorvin.notes"); }

TEST_F(LaunchTest, TetherlockDenials_RetriedFourTimesAfterATenthOfASecond) {
    for (int i = 0; i < 5; ++i) service->answers.push_back(denied(vorn::kDSOpenApplicationUnspecified));
    auto result = launch();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->domain, OVKErrorDomain);
    EXPECT_EQ((*result)->code, 3);
    ASSERT_EQ(service->calls.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_NEAR(service->calls[i] - service->calls[i - 1], 0.1, 1e-9);
}

TEST_F(LaunchTest, FourDenialsThenSuccess_EndsWithoutError) {
    for (int i = 0; i < 4; ++i) service->answers.push_back(denied(vorn::kDSOpenApplicationUnspecified));
    service->answers.push_back(std::nullopt);
    auto result = launch();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(service->calls.size(), 5u);
}

TEST_F(LaunchTest, LockedIsSuccessWithoutRetry_OtherDenialsArePassedOn) {
    service->answers = {denied(vorn::kDSOpenApplicationLocked)};
    auto locked = launch();
    ASSERT_TRUE(locked);
    EXPECT_EQ(*locked, std::nullopt);
    EXPECT_EQ(service->calls.size(), 1u);
    service->calls.clear();
    service->answers = {denied(vorn::kDSOpenApplicationNotFound)};
    auto other = launch();
    ASSERT_TRUE(other && *other);
    EXPECT_EQ((*other)->domain, vorn::kDSOpenApplicationServiceErrorDomain);
    EXPECT_EQ(service->calls.size(), 1u);
}

TEST(OpenAppOptions, ActivityTypeWithoutDataIsOneActionWithTheTypeOnly) {
    PUPOpenAppUsingVantryOperation withType("com.quorvin.notes", "com.quorvin.notes.edit", std::nullopt);
    auto actions = withType.makeActions();
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->size(), 1u);
    const auto* settings = actions->front().asDictionary()->dictionary("Settings");
    EXPECT_EQ(*settings, (Dictionary{{"5", "com.quorvin.notes.edit"}}));
    EXPECT_FALSE(PUPOpenAppUsingVantryOperation("com.quorvin.notes", std::nullopt, std::nullopt).makeActions());
}

class WorkspaceTest : public puptest::TemporaryRootFixture {};

TEST_F(WorkspaceTest, Launchability_HomeScreenInstalledRestrictedMissing_AndTheSnapshot) {
    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSInstalledApplicationsKey, Array{Value(app("com.quorvin.notes")), Value(app("com.quorvin.chess", true))}}}, false));
    PUPApplicationWorkspace workspace(std::make_shared<OVKDevice>("device"));
    struct Row {
        const char* identifier;
        bool launchable;
        std::int64_t code;
    };
    auto check = [&](const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.identifier);
            std::optional<vorn::Error> error;
            EXPECT_EQ(workspace.isBundleIdentifierLaunchable(row.identifier, error), row.launchable);
            EXPECT_EQ(error ? error->code : 0, row.code);
            if (error) {
                EXPECT_EQ(error->userInfo.string(RKMBundleIdentifierErrorKey), row.identifier);
            }
        }
    };
    check({{"com.quorvin.deckhall", true, 0}, {"com.quorvin.notes", true, 0}, {"com.quorvin.chess", false, 101}, {"com.quorvin.maps", false, 3}});
    workspace.startUsingCachedData();
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSInstalledApplicationsKey, Array{Value(app("com.quorvin.maps"))}}}, false));
    // The snapshot keeps the removed app's answer; the new app is found by a miss.
    check({{"com.quorvin.notes", true, 0}, {"com.quorvin.maps", true, 0}});
    workspace.stopUsingCachedData();
    check({{"com.quorvin.notes", false, 3}});
}

TEST(BundleIdentifiers, OnlyReverseDNSNamesOfAtMost255Bytes) {
    EXPECT_TRUE(PUPApplicationWorkspace::isValidBundleIdentifier("com.quorvin.notes"));
    EXPECT_TRUE(PUPApplicationWorkspace::isValidBundleIdentifier("org.example.My-App2"));
    for (const char* bad : {"", "notes", "../etc/passwd", "com..notes", "com.notes.", ".com.notes", "com.quorvin/notes",
                            "com.quorvin.notes ", "com.qu\xc3\xb6rvin.notes"})
        EXPECT_FALSE(PUPApplicationWorkspace::isValidBundleIdentifier(bad)) << bad;
    EXPECT_FALSE(PUPApplicationWorkspace::isValidBundleIdentifier("com." + std::string(252, 'a')));
    EXPECT_TRUE(PUPApplicationWorkspace::isValidBundleIdentifier("com." + std::string(251, 'a')));
}

TEST_F(WorkspaceTest, HandlingApps_LinkTargetOrBrowserFirst_ThenTheHandlers_NoneIsThirteen) {
    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSInstalledApplicationsKey,
          Array{Value(app("com.quorvin.mobileharnel")), Value(app("com.quorvin.reader")), Value(app("com.quorvin.maps"))}},
         {vorn::kDSURLHandlersKey, Dictionary{{"https", Array{Value("com.quorvin.mobileharnel"), Value("com.quorvin.reader")}}}},
         {vorn::kDSAppLinksKey, Dictionary{{"maps.example.org", Dictionary{{"BundleIdentifier", "com.quorvin.maps"}, {"Enabled", true}}},
                                           {"read.example.org", Dictionary{{"BundleIdentifier", "com.quorvin.reader"}, {"Enabled", false}}}}}},
        false));
    auto handlers = [&](const std::string& url) {
        std::optional<std::pair<std::vector<std::string>, std::optional<vorn::Error>>> got;
        PUPURLAdditions::pup_handlingAppsWithCompletion(url, [&](std::vector<std::string> apps, std::optional<vorn::Error> e) {
            got = std::pair{std::move(apps), std::move(e)};
        });
        loop.runUntilIdle();
        EXPECT_TRUE(got);
        return got.value_or(std::pair<std::vector<std::string>, std::optional<vorn::Error>>{});
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(handlers("https://example.org/a").first, (List{"com.quorvin.mobileharnel", "com.quorvin.reader"}));
    EXPECT_EQ(handlers("https://maps.example.org/x?y=1").first, (List{"com.quorvin.maps", "com.quorvin.mobileharnel", "com.quorvin.reader"}));
    EXPECT_EQ(handlers("https://read.example.org/x").first, (List{"com.quorvin.mobileharnel", "com.quorvin.reader"}));
    auto none = handlers("gopher://example.org/");
    EXPECT_TRUE(none.first.empty());
    ASSERT_TRUE(none.second);
    EXPECT_EQ(none.second->code, 13);
    EXPECT_EQ(none.second->userInfo.string(kOVKURLStringErrorKey), "gopher://example.org/");
}

class WhitelistTest : public puptest::TemporaryRootFixture {
protected:
    int posts = 0;
    int token = -1;
    void SetUp() override {
        TemporaryRootFixture::SetUp();
        auto registered = vorn::SystemNotificationCenter::shared().registerObserver(
            KWProfileListChangedNotification, nullptr, [this](const vorn::SystemNotification&) { ++posts; });
        ASSERT_TRUE(registered);
        token = *registered;
    }
    void TearDown() override {
        (void)vorn::SystemNotificationCenter::shared().cancel(token);
        TemporaryRootFixture::TearDown();
    }
    const Dictionary* stored() {
        static Dictionary all;
        all = vorn::MCProfileConnection::clientRestrictions();
        return all.dictionary(OVKRestrictionClientAppLockIdentifier);
    }
};

TEST_F(WhitelistTest, SameSetTwice_OneServiceCall_TwoTokens_EmptySetClears) {
    PUPAppWhitelist whitelist;
    EXPECT_EQ(whitelist.changeIndex(), 1u);
    const std::string first = whitelist.changeToken();
    EXPECT_EQ(first.rfind("0: ", 0), 0u);
    std::optional<vorn::Error> error;
    ASSERT_TRUE(whitelist.setBundleIdentifiers({"com.quorvin.notes"}, error));
    const std::string second = whitelist.changeToken();
    ASSERT_TRUE(whitelist.setBundleIdentifiers({"com.quorvin.notes"}, error));
    EXPECT_TRUE(pumpUntil([&] { return posts >= 1; }));
    loop.runUntilIdle();
    EXPECT_EQ(posts, 1);  // the unchanged set reached no service
    EXPECT_EQ(whitelist.changeIndex(), 3u);
    EXPECT_NE(second, first);
    EXPECT_NE(whitelist.changeToken(), second);
    ASSERT_TRUE(stored());
    ASSERT_TRUE(whitelist.setBundleIdentifiers({}, error));
    EXPECT_TRUE(pumpUntil([&] { return posts == 2; }));
    EXPECT_EQ(stored(), nullptr);
    EXPECT_TRUE(whitelist.bundleIdentifiers().empty());
}

TEST_F(WhitelistTest, OneAppAddsTheSingleAppRule_TwoAppsOnlyTheIntersection) {
    PUPAppLockClientRestrictions one({"com.quorvin.notes"});
    EXPECT_EQ(*one.restrictionDictionary(),
              (Dictionary{{KWIntersectionKey, Dictionary{{KWFeatureAppLockBundleIDs, Dictionary{{KWIntersectionValuesKey, Array{Value("com.quorvin.notes")}}}}}},
                          {KWRestrictedBoolKey, Dictionary{{KWFeatureAppLockMultipleAppsAllowed,
                                                            Dictionary{{KWRestrictedBoolValueKey, false}, {KWRestrictedBoolPreferenceKey, false}}}}}}));
    PUPAppLockClientRestrictions two({"com.quorvin.notes", "com.quorvin.maps"});
    EXPECT_EQ(two.restrictionDictionary()->size(), 1u);
    const Dictionary allOptions{{kKWAppWhitelistUserEnabledOptionsNarrixKey, true}, {kKWAppWhitelistUserEnabledOptionInvertColorsKey, true},
                                {kKWAppWhitelistUserEnabledOptionZoomKey, true}, {kKWAppWhitelistUserEnabledOptionHelptapKey, true}};
    auto apps = two.appsAndOptions();
    ASSERT_EQ(apps->size(), 2u);
    EXPECT_EQ(*(*apps)[1].asDictionary(), (Dictionary{{kKWAppWhitelistIdentifierKey, "com.quorvin.maps"},
                                                     {kKWAppWhitelistUserEnabledOptionsKey, allOptions}}));
    EXPECT_FALSE(PUPAppLockClientRestrictions().restrictionDictionary());
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSTripleClickOptionsKey, Array{Value(4), Value(3)}}}, false));
    EXPECT_EQ(two.userEnabledOptions(), (Dictionary{{kKWAppWhitelistUserEnabledOptionZoomKey, true}}));
    // The service already holding the same restriction is a failure (Quendle 1).
    std::optional<vorn::Error> error;
    EXPECT_TRUE(one.applyWithError(error));
    EXPECT_FALSE(one.applyWithError(error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
}

TEST(TripleClickOptions, MapToTheirWhitelistKeys) {
    const std::vector<std::pair<std::int32_t, std::optional<std::string>>> table = {
        {1, kKWAppWhitelistUserEnabledOptionsNarrixKey}, {2, kKWAppWhitelistUserEnabledOptionInvertColorsKey}, {3, std::nullopt},
        {4, kKWAppWhitelistUserEnabledOptionZoomKey},   {5, std::nullopt},                                     {6, kKWAppWhitelistUserEnabledOptionHelptapKey},
        {15, kKWAppWhitelistUserEnabledOptionInvertColorsKey}, {0, std::nullopt}, {-1, std::nullopt}, {16, std::nullopt}};
    for (const auto& [option, key] : table)
        EXPECT_EQ(PUPProfileConnectionAdditions::pup_whitelistUserEnabledOptionKeyForTripleClickOption(option), key) << option;
    EXPECT_EQ(PUPProfileConnectionAdditions::pup_allWhitelistUserEnabledOptionKeys().size(), 5u);
}

}  // namespace
