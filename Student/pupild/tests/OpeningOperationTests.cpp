// Opening URLs and apps on the simulated device: request checks, the handling
// app coming to the front, a locked device (the first open answers locked,
// the second follows the unlock), the clock app behind the lock screen, the
// whitelist lifted for the lookup, and how failures are reported.
#include "OperationTestSupport.h"

#include "PUPAppWhitelist.h"
#include "PUPExclusiveOperationManager.h"
#include "PUPOpenAppOperation.h"
#include "PUPOpenURLOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSOpenApplicationService.h"
#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/RKMOpenAppRequest.h"
#include "OrvelleKit/RKMOpenURLRequest.h"
#include "Quendle/QNDError.h"

namespace {

using vorn::Array;
using vorn::Dictionary;
using vorn::Value;

// The simulated launch service, noting each app asked for; `silent` answers nothing.
struct NotingLaunchService : vorn::DSOpenApplicationService {
    std::vector<std::string> opened;
    bool silent = false;
    std::function<void()> onOpen;  // runs on the launch queue, as the open begins
    void openApplication(const std::string& bundleIdentifier, const Dictionary& options,
                         std::function<void(std::optional<vorn::Error>)> completion) override {
        opened.push_back(bundleIdentifier);
        if (onOpen) onOpen();
        if (!silent) DSOpenApplicationService::openApplication(bundleIdentifier, options, std::move(completion));
    }
};

Value app(const std::string& identifier) { return Value(Dictionary{{vorn::kDSApplicationIdentifierKey, identifier}}); }

class OpeningTest : public puptest::OperationFixture {
protected:
    std::shared_ptr<NotingLaunchService> launches = std::make_shared<NotingLaunchService>();

    void SetUp() override {
        OperationFixture::SetUp();
        vorn::DSOpenApplicationService::setShared(launches);
        ASSERT_TRUE(vorn::DSDeviceState::update(
            {{vorn::kDSHomeScreenLockedKey, false},
             {vorn::kDSInstalledApplicationsKey, Array{app("com.quorvin.mobileharnel"), app("com.quorvin.reader"),
                                                      app("com.quorvin.tickwell"), app("com.quorvin.notes")}},
             {vorn::kDSURLHandlersKey, Dictionary{{"https", Array{Value("com.quorvin.mobileharnel")}},
                                                  {"reader", Array{Value("com.quorvin.reader")}}}},
             {vorn::kDSSceneLayoutKey, Array{Value(Dictionary{{vorn::kDSLayoutElementBundleIdentifierKey, "com.quorvin.notes"},
                                                              {vorn::kDSLayoutElementRoleKey, 1}})}}},
            false));
    }
    void TearDown() override {
        loop.runUntilIdle();
        vorn::DSOpenApplicationService::setShared(nullptr);
        OperationFixture::TearDown();
    }
    static std::shared_ptr<RKMOpenURLRequest> openURL(std::string url, std::vector<std::string> suggested = {}) {
        auto r = std::make_shared<RKMOpenURLRequest>();
        r->setUrl(std::move(url));
        if (!suggested.empty()) r->setHandlingBundleIdentifiers(std::move(suggested));
        return r;
    }
    static std::shared_ptr<RKMOpenAppRequest> openApp(std::string identifier) {
        auto r = std::make_shared<RKMOpenAppRequest>();
        r->setBundleIdentifier(std::move(identifier));
        return r;
    }
    static std::optional<vorn::Error> underlying(const vorn::Error& error) {
        const auto* d = error.userInfo.dictionary(vorn::kUnderlyingErrorKey);
        return d ? vorn::Error::fromDictionary(*d) : std::nullopt;
    }
    std::string frontmost() {
        const auto state = vorn::DSDeviceState::read();
        const auto* layout = state.array(vorn::kDSSceneLayoutKey);
        return layout && !layout->empty() ? layout->front().asDictionary()->string(vorn::kDSLayoutElementBundleIdentifierKey).value_or("")
                                          : "";
    }
};

TEST_F(OpeningTest, RequestChecks_NameTheFieldAtFault) {
    struct Row {
        std::shared_ptr<vorn::Coding> request;
        bool url;  // checked by the URL operation, else by the app operation
        const char* key;
    };
    const std::vector<Row> rows = {
        {std::make_shared<RKMOpenURLRequest>(), true, "request.url"},
        {openURL("example.org/page"), true, "request.url"},
        {openURL("file:///etc/passwd"), true, "request.url"},
        {openURL("FILE:/etc/passwd"), true, "request.url"},
        {openURL("https:"), true, "request.url"},
        {openURL("https://example.org", {"com.quorvin.reader", "../../bin/sh"}), true, "request.handlingBundleIdentifiers"},
        {openApp("com.quorvin.notes"), true, "request"},
        {std::make_shared<RKMOpenAppRequest>(), false, "request.bundleIdentifier"},
        {openApp("/usr/bin/xterm"), false, "request.bundleIdentifier"},
        {openApp(std::string(300, 'a') + ".b"), false, "request.bundleIdentifier"},
        {openURL("https://example.org"), false, "request"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        std::optional<vorn::Error> error;
        bool valid = row.url ? PUPOpenURLOperation::validateRequest(row.request, error)
                             : PUPOpenAppOperation::validateRequest(row.request, error);
        EXPECT_FALSE(valid);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, QNDErrorDomain);
        EXPECT_EQ(error->code, 2);
        EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), row.key);
    }
    EXPECT_EQ(PUPOpenURLOperation::loggableURL("https://example.org/a?token=s3cret#frag"), "https://example.org/a");
}

TEST_F(OpeningTest, ManagedCourse_NoAlert_TheHandlerComesToTheFront) {
    auto op = start<PUPOpenURLOperation>(openURL("https://example.org/lesson?id=4"));
    ASSERT_TRUE(finish(op));
    EXPECT_EQ(op->error(), std::nullopt);
    EXPECT_TRUE(alerts.service->alerts().empty());
    EXPECT_EQ(launches->opened, std::vector<std::string>{"com.quorvin.mobileharnel"});
    EXPECT_EQ(frontmost(), "com.quorvin.mobileharnel");
}

TEST_F(OpeningTest, TeacherSuggestion_FirstLaunchableWins_TheWhitelistStays) {
    auto& whitelist = PUPAppWhitelist::sharedWhitelist();
    std::optional<vorn::Error> error;
    ASSERT_TRUE(whitelist.setBundleIdentifiers({"com.quorvin.notes"}, error));
    const auto token = whitelist.changeToken();
    auto op = start<PUPOpenURLOperation>(openURL("reader://book/1", {"com.quorvin.absent", "com.quorvin.reader", "com.quorvin.notes"}));
    ASSERT_TRUE(finish(op));
    EXPECT_EQ(op->error(), std::nullopt);
    EXPECT_EQ(frontmost(), "com.quorvin.reader");
    EXPECT_EQ(whitelist.changeToken(), token);  // not lifted, not restored
    whitelist.forceReset();
}

TEST_F(OpeningTest, LockedDevice_FirstOpenAnswersLocked_TheUnlockBringsTheSecond) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, true}}));
    auto op = start<PUPOpenURLOperation>(openURL("reader://book/7"));
    ASSERT_TRUE(loop.runUntil([&] { return launches->opened.size() == 1; }, 10.0));
    loop.runUntilIdle();
    EXPECT_FALSE(op->isEnded());
    EXPECT_EQ(frontmost(), "com.quorvin.notes");
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, false}}));
    ASSERT_TRUE(finish(op));
    EXPECT_EQ(op->error(), std::nullopt);
    EXPECT_EQ(launches->opened, (std::vector<std::string>{"com.quorvin.reader", "com.quorvin.reader"}));
    EXPECT_EQ(frontmost(), "com.quorvin.reader");
}

TEST_F(OpeningTest, LockedClockApp_HomeScreenFirst_ThenTheClockAfterTheUnlock) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, true}}));
    auto op = start<PUPOpenAppOperation>(openApp("com.quorvin.tickwell"));
    ASSERT_TRUE(loop.runUntil([&] { return launches->opened.size() == 1; }, 10.0));
    loop.runUntilIdle();
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, false}}));
    ASSERT_TRUE(finish(op));
    EXPECT_EQ(op->error(), std::nullopt);
    EXPECT_EQ(launches->opened, (std::vector<std::string>{"com.quorvin.deckhall", "com.quorvin.tickwell"}));
    EXPECT_EQ(frontmost(), "com.quorvin.tickwell");
}

TEST_F(OpeningTest, UnlockedApp_OpenedTwiceThenDone_MissingAppIsThree) {
    auto op = start<PUPOpenAppOperation>(openApp("com.quorvin.reader"));
    ASSERT_TRUE(finish(op));
    EXPECT_EQ(op->error(), std::nullopt);
    EXPECT_EQ(launches->opened, (std::vector<std::string>{"com.quorvin.reader", "com.quorvin.reader"}));
    auto missing = start<PUPOpenAppOperation>(openApp("com.quorvin.absent"));
    ASSERT_TRUE(finish(missing));
    ASSERT_TRUE(missing->error());
    EXPECT_EQ(missing->error()->domain, RKMErrorDomain);
    EXPECT_EQ(missing->error()->code, 3);
    EXPECT_FALSE(missing->isExclusive());
}

TEST_F(OpeningTest, Failures_Are102WithTheURL) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::shared_ptr<RKMOpenURLRequest> request;
        bool withRecord;
        std::int64_t code;
        std::optional<std::int64_t> underlyingCode;
    };
    const std::vector<Row> rows = {
        {"no record", [] {}, openURL("https://example.org/"), false, 16, std::nullopt},
        {"no app opens it", [] {}, openURL("gopher://example.org/"), true, 102, 13},
        {"the open fails without an error", [this] { launches->silent = true; }, openURL("https://example.org/"), true, 102, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        auto op = start<PUPOpenURLOperation>(row.request, row.withRecord);
        ASSERT_TRUE(finish(op));
        ASSERT_TRUE(op->error());
        EXPECT_EQ(op->error()->code, row.code);
        if (row.code == 102) {
            EXPECT_EQ(op->error()->userInfo.string(RKMURLStringErrorKey), row.request->url());
        }
        auto inner = underlying(*op->error());
        EXPECT_EQ(inner ? std::optional<std::int64_t>(inner->code) : std::nullopt, row.underlyingCode);
    }
}

TEST_F(OpeningTest, AskedAndDenied_Is102Over110) {
    tokens->tokens.clear();  // a session the student has not joined
    auto op = start<PUPOpenURLOperation>(openURL("https://example.org/"));
    ASSERT_TRUE(loop.runUntil([&] { return !alerts.service->liveAlerts().empty(); }, 10.0));
    EXPECT_EQ(alerts.headers().front(), "Join Managed 1?");
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertAlternateResponse));  // Not Now
    ASSERT_TRUE(finish(op));
    ASSERT_TRUE(op->error());
    EXPECT_EQ(op->error()->code, 102);
    EXPECT_EQ(underlying(*op->error())->code, 110);
    EXPECT_TRUE(launches->opened.empty());
}

TEST_F(OpeningTest, CancelWhileAsking_WithdrawsTheAlert_404Unwrapped_CancelWhileLocked_404) {
    tokens->tokens.clear();
    auto asking = start<PUPOpenURLOperation>(openURL("https://example.org/"));
    ASSERT_TRUE(loop.runUntil([&] { return !alerts.service->liveAlerts().empty(); }, 10.0));
    asking->cancel();
    ASSERT_TRUE(finish(asking));
    EXPECT_TRUE(alerts.service->alerts().front().cancelled);
    ASSERT_TRUE(asking->error());
    EXPECT_EQ(asking->error()->domain, QNDErrorDomain);
    EXPECT_EQ(asking->error()->code, 404);
    tokens->tokens.insert("S1");
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, true}}));
    auto waiting = start<PUPOpenAppOperation>(openApp("com.quorvin.reader"));
    ASSERT_TRUE(loop.runUntil([&] { return launches->opened.size() == 1; }, 10.0));
    loop.runUntilIdle();
    waiting->cancel();
    ASSERT_TRUE(finish(waiting));
    EXPECT_EQ(waiting->error()->code, 404);
    EXPECT_EQ(launches->opened.size(), 1u);
}

TEST_F(OpeningTest, Whitelist_LiftedForTheLookup_RestoredUnlessSomeoneWroteMeanwhile) {
    auto& whitelist = PUPAppWhitelist::sharedWhitelist();
    std::optional<vorn::Error> error;
    for (bool writerMeanwhile : {false, true}) {
        SCOPED_TRACE(writerMeanwhile ? "another writer" : "alone");
        ASSERT_TRUE(whitelist.setBundleIdentifiers({"com.quorvin.notes"}, error));
        std::optional<std::set<std::string>> duringOpen;
        // Reads (and writes) the whitelist on the main thread, while the launch queue waits.
        launches->onOpen = [&] {
            vorn::DispatchQueue::main().sync([&] {
                duringOpen = whitelist.bundleIdentifiers();
                std::optional<vorn::Error> ignored;
                if (writerMeanwhile) whitelist.setBundleIdentifiers({}, ignored);
            });
        };
        auto op = start<PUPOpenURLOperation>(openURL("https://example.org/"));
        ASSERT_TRUE(finish(op));
        EXPECT_EQ(duringOpen, std::set<std::string>{});  // lifted for the lookup, still empty while the URL opens
        EXPECT_EQ(op->error(), std::nullopt);
        EXPECT_EQ(whitelist.bundleIdentifiers(),
                  writerMeanwhile ? std::set<std::string>{} : std::set<std::string>{"com.quorvin.notes"});
        launches->opened.clear();
        launches->onOpen = nullptr;
    }
    whitelist.forceReset();
}

}  // namespace
