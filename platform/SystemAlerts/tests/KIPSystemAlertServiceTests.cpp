// System alerts over KIP: answers of a trusted alert service reach their
// source; an untrusted service shows nothing; a lost service answers Cancel.
#include "SystemAlerts/KIPSystemAlertService.h"
#include "SystemAlerts/SystemAlertServer.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

std::string selfPath() {
    char buffer[PATH_MAX];
    return ::realpath("/proc/self/exe", buffer) ? buffer : "";
}

class KIPAlertTest : public ::testing::Test {
public:
    vorn::TestRunLoop loop;
    std::filesystem::path root;
    std::shared_ptr<vorn::RecordingAlertService> recorder = std::make_shared<vorn::RecordingAlertService>();
    std::shared_ptr<vorn::SystemAlertServer> server;
    std::shared_ptr<vorn::KIPSystemAlertService> client;
    std::vector<unsigned long> answers;

    KIPAlertTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "alerts-kip-XXXXXX").string();
        root = mkdtemp(pattern.data());
        vorn::VornRoot::setPath(root.string());
    }
    ~KIPAlertTest() override {
        client.reset();
        server.reset();
        loop.runUntilIdle();
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    std::optional<vorn::Error> start(bool entitled) {
        std::filesystem::create_directories(root / "system/entitlements");
        vorn::Dictionary rights;
        if (entitled) rights.set(vorn::kSystemAlertServiceEntitlement, true);
        EXPECT_TRUE(vorn::writePropertyListFile((root / "system/entitlements/alerts.plist").string(),
                                                vorn::Dictionary{{selfPath(), rights}}));
        server = vorn::SystemAlertServer::make(recorder);
        EXPECT_EQ(server->resume(), std::nullopt);
        client = vorn::KIPSystemAlertService::make();
        std::optional<std::optional<vorn::Error>> result;
        client->checkIn([&](std::optional<vorn::Error> e) { result = e; });
        EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, 5.0));
        return result.value_or(vorn::Error("test", 1));
    }
    vorn::SystemAlertHandle show() {
        auto handle = client->createNotification({{vorn::kSystemAlertHeaderKey, "Pair?"}});
        EXPECT_TRUE(handle);
        client->addResponseSource(*handle, [this](vorn::SystemAlertHandle, unsigned long f) { answers.push_back(f); });
        return *handle;
    }
};

TEST_F(KIPAlertTest, TrustedService_ShowsTheAlertAndItsAnswerComesBack) {
    ASSERT_EQ(start(true), std::nullopt);
    show();
    ASSERT_TRUE(loop.runUntil([&] { return recorder->liveAlerts().size() == 1; }, 5.0));
    EXPECT_EQ(recorder->alerts().front().options.string(vorn::kSystemAlertHeaderKey), "Pair?");
    recorder->respond(recorder->liveAlerts().front(), vorn::kSystemAlertAlternateResponse);
    ASSERT_TRUE(loop.runUntil([&] { return !answers.empty(); }, 5.0));
    EXPECT_EQ(answers, (std::vector<unsigned long>{vorn::kSystemAlertAlternateResponse}));
}

TEST_F(KIPAlertTest, TypedTextComesBackWithTheAnswerUntilTheAlertIsReleased) {
    ASSERT_EQ(start(true), std::nullopt);
    auto handle = client->createNotification({{vorn::kSystemAlertTextFieldTitlesKey, "Pincode"}}, 0,
                                             vorn::kSystemAlertPlainAlertLevel | vorn::kSystemAlertSecureTextFieldFlag);
    ASSERT_TRUE(handle);
    std::optional<vorn::Dictionary> typed;
    client->addResponseSource(*handle, [&](vorn::SystemAlertHandle h, unsigned long) { typed = client->responseDictionary(h); });
    ASSERT_TRUE(loop.runUntil([&] { return recorder->liveAlerts().size() == 1; }, 5.0));
    EXPECT_EQ(recorder->alerts().front().flags & vorn::kSystemAlertSecureTextFieldFlag, vorn::kSystemAlertSecureTextFieldFlag);
    recorder->respond(recorder->liveAlerts().front(), vorn::kSystemAlertDefaultResponse,
                      {{vorn::kSystemAlertTextFieldValuesKey, "4829"}});
    ASSERT_TRUE(loop.runUntil([&] { return typed.has_value(); }, 5.0));
    EXPECT_EQ(typed->string(vorn::kSystemAlertTextFieldValuesKey), "4829");
    client->releaseNotification(*handle);
    EXPECT_TRUE(client->responseDictionary(*handle).empty());
}

TEST_F(KIPAlertTest, Cancelled_WithdrawnAtTheService) {
    ASSERT_EQ(start(true), std::nullopt);
    auto handle = show();
    ASSERT_TRUE(loop.runUntil([&] { return recorder->liveAlerts().size() == 1; }, 5.0));
    client->cancelNotification(handle);
    ASSERT_TRUE(loop.runUntil([&] { return recorder->alerts().front().cancelled; }, 5.0));
    EXPECT_TRUE(answers.empty());
}

TEST_F(KIPAlertTest, UntrustedService_ShowsNothing) {
    ASSERT_NE(start(false), std::nullopt);
    EXPECT_FALSE(client->createNotification({}));
    loop.runUntilIdle();
    EXPECT_TRUE(recorder->alerts().empty());
}

TEST_F(KIPAlertTest, ServiceGone_OpenAlertAnswersCancel) {
    ASSERT_EQ(start(true), std::nullopt);
    show();
    ASSERT_TRUE(loop.runUntil([&] { return recorder->liveAlerts().size() == 1; }, 5.0));
    server.reset();
    ASSERT_TRUE(loop.runUntil([&] { return !answers.empty(); }, 5.0));
    EXPECT_EQ(answers, (std::vector<unsigned long>{vorn::kSystemAlertCancelResponse}));
    EXPECT_FALSE(client->isTrusted());
}

}  // namespace
