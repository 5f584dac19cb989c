// Wi-Fi against the simulated client (forced on, auto-join, blacklisting off,
// again after a restart), the picker's "Done" during a join, and the pop-up
// controller's refusals.
#include "DVYNavigationController.h"
#include "DVYViewController.h"
#include "DVYPopUpController.h"
#include "DVYUIUpdateSupport.h"
#include "DVYWiFiController.h"
#include "DVYWiFiManager.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vorn::network;

namespace {

class WiFi : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop, {1024, 768}};
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/wifi-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        DVYUIUpdateSupport::reset();
    }
    void TearDown() override {
        DVYUIUpdateSupport::reset();
        DVYPopUpController::sharedInstance().setNavigationController(nullptr);
        vorn::VornRoot::setPath({});
        std::filesystem::remove_all(root);
    }
    static void script(vorn::Dictionary state) {
        ASSERT_TRUE(vorn::createDirectory(vorn::VornRoot::systemFolder() + "/Library/Network"));
        ASSERT_TRUE(vorn::writePropertyListFile(WiFiManagerClient::statePath(), vorn::Value(std::move(state))));
    }
};

TEST_F(WiFi, EnablingForcesWiFiOnWithAutoJoinAndNoBlacklisting) {
    struct Case {
        const char* what;
        vorn::Dictionary properties;
        bool blacklistLeft;
    };
    const Case cases[] = {
        {"fresh", {}, false},
        {"not allowed, blacklisting a false number", {{"AllowEnable", false}, {"DisableBlacklist", std::int64_t(0)}}, false},
        {"blacklisting already off", {{"AllowEnable", true}, {"DisableBlacklist", std::int64_t(7)}}, true},
    };
    for (const auto& c : cases) {
        script(vorn::Dictionary{{"Properties", c.properties}});
        auto client = WiFiManagerClient::make();
        DVYWiFiManager manager(client);
        EXPECT_EQ(client->clientType(), 2);
        manager.enableWiFi();
        EXPECT_TRUE(client->property("AllowEnable")->boolValue()) << c.what;
        EXPECT_TRUE(client->isPowered()) << c.what;
        EXPECT_TRUE(client->isUserAutoJoinEnabled()) << c.what;
        const auto blacklist = client->property("DisableBlacklist");
        ASSERT_TRUE(blacklist);
        if (c.blacklistLeft) EXPECT_EQ(blacklist->integerValue(), 7) << "left as it was";
        else EXPECT_TRUE(blacklist->isBool() && blacklist->boolValue()) << c.what;
    }
    // A manager that refuses "AllowEnable": the other steps still run.
    script(vorn::Dictionary{{"RefuseProperties", true}});
    auto client = WiFiManagerClient::make();
    DVYWiFiManager(client).enableWiFi();
    EXPECT_TRUE(client->isPowered());
    EXPECT_TRUE(client->isUserAutoJoinEnabled());
    DVYWiFiManager(nullptr).enableWiFi();  // no client: only the first log line
}

TEST_F(WiFi, ThePickerIsRefusedWhileViewUpdatesAreHeldOrAPopUpIsOnScreenAndDoneIsOffDuringAJoin) {
    script(vorn::Dictionary{{"Networks", vorn::Array{vorn::Dictionary{{"SSID", "Hill School"}, {"Secure", true}, {"Strength", 3},
                                                                      {"JoinSeconds", 4.0}},
                                                     vorn::Dictionary{{"SSID", "Library"}, {"Strength", 1}}}}});
    auto navigation = DVYNavigationController::make();
    auto root = std::make_shared<DVYViewController>("Root");
    navigation->setViewControllers({root}, false);
    auto window = ui.show(navigation);
    auto& popUps = DVYPopUpController::sharedInstance();
    popUps.setNavigationController(navigation.get());

    auto& gate = DVYUIUpdateSupport::sharedInstance();
    gate.beginDisablingViewUpdatesForReason("User Login");
    bool completed = false;
    popUps.showPopUp(0, nullptr, [&completed] { completed = true; });
    ui.advanceBy(0.5);
    EXPECT_FALSE(navigation->presentedViewController()) << "a login holds view updates";
    EXPECT_FALSE(completed) << "a refusal calls no completion";
    popUps.showPopUp(1, nullptr, [&completed] { completed = true; });
    EXPECT_FALSE(completed);
    gate.endDisablingViewUpdatesForReason("User Login");

    gate.beginSuppressingWiFiPickerForReason("Welcome");
    popUps.showPopUp(0, nullptr, [&completed] { completed = true; });
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_TRUE(completed) << "the picker's own refusal calls the completion";
    gate.endSuppressingWiFiPickerForReason("Welcome");

    popUps.showPopUp(0, nullptr, nullptr);
    ui.advanceBy(0.5);
    auto shown = navigation->presentedViewController();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->modalPresentationStyle(), vorn::ui::ModalPresentationStyle::FormSheet);
    popUps.showPopUp(0, nullptr, nullptr);
    ui.advanceBy(0.5);
    EXPECT_EQ(navigation->presentedViewController(), shown) << "a second picker is refused";

    auto& wifi = DVYWiFiController::sharedController();
    auto list = wifi.viewController();
    ASSERT_EQ(list->networkRows().size(), 3u) << "two networks and the settings row";
    EXPECT_TRUE(wifi.doneButton()->isEnabled());
    ASSERT_TRUE(ui.tap("Hill School"));
    ui.advanceBy(1);
    EXPECT_FALSE(wifi.doneButton()->isEnabled()) << "off while the join runs";
    EXPECT_FALSE(ui.snapshot(*window, "wifi-picker-joining").empty());
    ui.advanceBy(3.5);
    EXPECT_TRUE(wifi.doneButton()->isEnabled());
    EXPECT_EQ(WiFiManagerClient::make()->currentNetwork(), "Hill School");
    wifi.done();
    ui.advanceBy(0.5);
    EXPECT_FALSE(navigation->presentedViewController());
}

}  // namespace
