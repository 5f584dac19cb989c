// The privacy footer and its managed-devices pop-up (organization names, the
// found-device note and asset tag following profile changes), the user info
// pane and its byte texts, and PNGs of each.
#include "DVYManagedDevicesViewController.h"
#include "DVYNavigationController.h"
#include "DVYPopUpController.h"
#include "DVYPopUpScreens.h"
#include "DVYPrivacyStyle.h"
#include "DVYPrivacyView.h"
#include "DVYRosterhub.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserInfoViewController.h"
#include "DVYViewController.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/testing/ChildProcess.h"
#include "Foundation/VornRoot.h"
#include "Lobby/LYClassConfiguration.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vorn::ui;

namespace {

class Panes : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop, {1024, 768}};
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/panes-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        vorn::MCProfileConnection::resetSharedConnection();  // an earlier test of the binary may have used it on its own root
        ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/ManagedConfiguration"));
        DVYUIUpdateSupport::reset();
        DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
    }
    void TearDown() override {
        DVYPopUpController::sharedInstance().setNavigationController(nullptr);
        DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
        vorn::VornRoot::setPath({});
        vorn::MCProfileConnection::resetSharedConnection();
        std::filesystem::remove_all(root);
    }
    static vorn::MCProfileConnection& managed() { return vorn::MCProfileConnection::sharedConnection(); }
    static void setSchool(const std::string& school) {
        DVYRosterhub::sharedInstance().setClassConfiguration(LYClassConfiguration::make(vorn::Dictionary{{"LYSchoolNameKey", school}}));
    }
    static std::vector<std::string> lines(const DVYPrivacyView& footer) {
        std::vector<std::string> texts;
        for (const auto& line : footer.allContentStackView()->arrangedSubviews()) {
            if (auto label = std::dynamic_pointer_cast<Label>(line)) texts.push_back(label->text());
            else texts.push_back(footer.privacyTextLabel()->text());
        }
        return texts;
    }
    // A screen with a light wallpaper-like background (the default legibility style's) and the footer at its bottom.
    std::shared_ptr<Window> showFooter(const std::shared_ptr<DVYPrivacyView>& footer) {
        auto screen = std::make_shared<DVYViewController>("Footer");
        auto window = ui.show(screen);
        screen->view()->setBackgroundColor(Color::rgb(0.86, 0.89, 0.93));
        screen->view()->addSubview(footer);
        footer->setFrame(DVYPrivacyView::bottomCenterFrameForPrivacyView(*footer, *screen->view()));
        footer->layoutIfNeeded();
        ui.advanceBy(0.1);
        return window;
    }
};

TEST_F(Panes, TheCloudOrganizationNameBeatsTheSchoolNameAndNoNameGivesTheGenericTexts) {
    auto generic = DVYPrivacyView::defaultPrivacyView();
    EXPECT_EQ(generic->privacyText(), "This device is managed and may be monitored.");
    DVYManagedDevicesViewController unnamed(DVYOrganizationName());
    const auto text = DVYPlainText(unnamed.managedDevicesText());
    EXPECT_NE(text.find("supervised by your school"), std::string::npos) << text;
    EXPECT_NE(text.find("managed by your school"), std::string::npos) << text;
    EXPECT_EQ(&unnamed.managedDevicesText(), &unnamed.managedDevicesText()) << "made once";

    setSchool("Hill School");
    EXPECT_EQ(DVYPrivacyView::defaultPrivacyView()->privacyText(), "This device is managed by Hill School and may be monitored.");
    ASSERT_TRUE(managed().setOrganizationName("Vessa County Schools"));
    EXPECT_EQ(DVYOrganizationName(), "Vessa County Schools");
    EXPECT_EQ(DVYPrivacyView::defaultPrivacyView()->privacyText(),
              "This device is managed by Vessa County Schools and may be monitored.");
    EXPECT_EQ(generic->privacyText(), "This device is managed by Vessa County Schools and may be monitored.")
        << "a live footer follows the profile change";
    DVYManagedDevicesViewController named(DVYOrganizationName());
    const auto runs = named.managedDevicesText();
    ASSERT_EQ(runs.size(), 11u);
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].text, "Device Supervision");
    EXPECT_TRUE(runs[7].bold);
    EXPECT_NE(runs[3].text.find("supervised by Vessa County Schools"), std::string::npos);
    EXPECT_NE(runs[10].text.find("managed by Vessa County Schools"), std::string::npos);
}

TEST_F(Panes, AProfileChangeThatRemovesTheAssetTagDropsItsLine) {
    ASSERT_TRUE(managed().setLockScreenFootnote("If found, please return to the front office."));
    ASSERT_TRUE(managed().setAssetTag("HS-0042"));
    auto footer = DVYPrivacyView::defaultPrivacyView();
    const std::vector<std::string> all{"This device is managed and may be monitored.", "If found, please return to the front office.",
                                       "HS-0042"};
    EXPECT_EQ(lines(*footer), all) << "privacy line, found-device note, asset tag";
    auto window = showFooter(footer);
    EXPECT_FALSE(ui.snapshot(*window, "privacy-footer-note-and-asset-tag").empty());

    ASSERT_TRUE(managed().setAssetTag(std::nullopt));
    EXPECT_EQ(footer->assetTagText(), std::nullopt);
    EXPECT_EQ(lines(*footer), (std::vector<std::string>{all[0], all[1]}));
    EXPECT_FALSE(footer->assetTagLabel()->superview()) << "the line is gone from the view";

    // The height-following variant has only the privacy line until a note arrives, and asks its
    // superview to lay out again on each change.
    auto dynamic = DVYPrivacyView::dynamicHeightPrivacyView();
    EXPECT_TRUE(dynamic->isDynamicHeightEnabled());
    EXPECT_EQ(lines(*dynamic), (std::vector<std::string>{all[0], all[1]}));
    auto parent = std::make_shared<View>(Rect(0, 0, 400, 100));
    parent->addSubview(dynamic);
    parent->layoutIfNeeded();
    const double before = dynamic->sizeThatFits({}).height;
    ASSERT_TRUE(managed().setLockScreenFootnote(std::nullopt));
    EXPECT_EQ(lines(*dynamic), (std::vector<std::string>{all[0]}));
    EXPECT_LT(dynamic->sizeThatFits({}).height, before);
}

TEST_F(Panes, DefaultFooterKeepsItsNoteLabelsFromConstructionAndRendersItsVariants) {
    auto footer = DVYPrivacyView::defaultPrivacyView();
    ASSERT_EQ(footer->allContentStackView()->arrangedSubviews().size(), 3u) << "both note labels stand in the stack";
    footer->setIfFoundText(std::nullopt);  // nil stays nil: no change
    EXPECT_EQ(footer->allContentStackView()->arrangedSubviews().size(), 3u);
    setSchool("Hill School");
    auto named = DVYPrivacyView::defaultPrivacyView();
    auto window = showFooter(named);
    EXPECT_FALSE(ui.snapshot(*window, "privacy-footer-school-name").empty());
    const Rect button = named->learnMoreButton()->frame();
    EXPECT_GE(button.height(), named->learnMoreButton()->sizeThatFits({}).height) << "empty notes take no line's height away";
    EXPECT_LE(button.x() + button.width(), named->allContentStackView()->frame().width() + 0.5);
    auto generic = DVYPrivacyView::dynamicHeightPrivacyView();
    DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
    generic->setPrivacyText("This device is managed and may be monitored.");
    auto window2 = showFooter(generic);
    EXPECT_FALSE(ui.snapshot(*window2, "privacy-footer-generic-dynamic-height").empty());
}

TEST_F(Panes, LearnMoreOpensTheManagedDevicesPaneWhoseColumnIsAtLeast300Wide) {
    auto navigation = DVYNavigationController::make();
    navigation->setViewControllers({std::make_shared<DVYViewController>("Root")}, false);
    auto window = ui.show(navigation);
    DVYPopUpController::sharedInstance().setNavigationController(navigation.get());
    DVYInstallPopUpScreens();
    auto footer = DVYPrivacyView::defaultPrivacyView();
    footer->learnMoreButton()->sendActions(ControlEvent::TouchUpInside);
    ui.advanceBy(0.5);
    auto shown = std::dynamic_pointer_cast<DVYManagedDevicesNavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->managedDevicesViewController()->organizationName(), std::nullopt);
    EXPECT_EQ(shown->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    EXPECT_FALSE(ui.snapshot(*window, "managed-devices-generic").empty());
    shown->doneButtonPressed();
    ui.advanceBy(0.5);
    EXPECT_FALSE(navigation->presentedViewController());

    ASSERT_TRUE(managed().setOrganizationName("Vessa County Schools"));
    footer->learnMoreButton()->sendActions(ControlEvent::TouchUpInside);
    ui.advanceBy(0.5);
    shown = std::dynamic_pointer_cast<DVYManagedDevicesNavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->managedDevicesViewController()->organizationName(), "Vessa County Schools");
    EXPECT_FALSE(ui.snapshot(*window, "managed-devices-named").empty());

    // The column: a narrow title still gets 300 pt, a wider one widens the pane.
    const double inset = DVYPrivacyStyle::sharedStyle().managedDevicesEdgeInsets().left;
    DVYManagedDevicesView pane;
    pane.setManagedDevicesTitle("Hi");
    EXPECT_DOUBLE_EQ(pane.sizeThatFits({}).width, 2 * inset + 300);
    pane.setFrame(Rect(0, 0, 100, 600));
    pane.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(pane.titleLabel()->frame().width(), 300);
    pane.setManagedDevicesTitle("A title much wider than three hundred points");
    const double title = pane.titleLabel()->sizeThatFits({}).width;
    ASSERT_GT(title, 300);
    EXPECT_DOUBLE_EQ(pane.sizeThatFits({}).width, 2 * inset + title);
    pane.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(pane.titleLabel()->frame().width(), title);
}

TEST_F(Panes, ByteTexts) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.000000 bytes"},           {1024, "1024.000000 bytes"},   {1536, "1.500000 KB"},
        {1048576, "1024.000000 KB"},     {1073741824, "1024.000000 MB"}, {5ull << 30, "5.000000 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(DVYStringfy::dataSizeStringFromBytes(bytes), text) << bytes;
}

TEST_F(Panes, UserInfoShowsNAForMissingValuesAndUnknownPasscodeTypes) {
    auto user = LYUser::make();
    user->setDisplayName("Ada Lovelace");
    user->setGivenName("Ada");
    user->setFamilyName("Lovelace");
    user->setUsername("ada@hill.example");
    user->setPasscodeType(7);
    user->setDataQuota(1536);
    user->setHasDataToSync(true);
    const auto values = DVYUserInfoView::valuesForUser(*user);
    const std::array<std::string, DVYUserInfoView::kRowCount> expected{
        "Ada Lovelace", "Ada", "Lovelace", "N/A", "ada@hill.example", "N/A", "N/A", "N/A", "Not disabled",
        "1.500000 KB",  "0.000000 bytes", "Has data to sync", "No"};
    EXPECT_EQ(values, expected);
    for (const auto& [type, text] : {std::pair{0, "4 Digit"}, {1, "6 Digit"}, {2, "Numeric Long"}, {3, "Complex"}, {-1, "N/A"}}) {
        user->setPasscodeType(type);
        EXPECT_EQ(DVYUserInfoView::valuesForUser(*user)[7], text);
    }

    DVYUserInfoView pane;
    pane.setUser(user);
    EXPECT_EQ(pane.valueLabels()[0]->text(), "Ada Lovelace");
    EXPECT_EQ(pane.indicatorLabels()[0]->text(), "Full Name:");
    user->setDisplayName("Changed");
    pane.setUser(user);
    EXPECT_EQ(pane.valueLabels()[0]->text(), "Ada Lovelace") << "the same user object does not refill";
}

TEST_F(Panes, UserInfoPopUpShowsThePaneAndOKClosesIt) {
    auto navigation = DVYNavigationController::make();
    navigation->setViewControllers({std::make_shared<DVYViewController>("Root")}, false);
    auto window = ui.show(navigation);
    DVYPopUpController::sharedInstance().setNavigationController(navigation.get());
    DVYInstallPopUpScreens();
    auto user = LYUser::make();
    user->setDisplayName("Grace Hopper");
    user->setGivenName("Grace");
    user->setFamilyName("Hopper");
    user->setUsername("grace@hill.example");
    user->setMediumImageURL("https://photos.hill.example/grace.png");
    user->setLastLoginDate(vorn::Date(800000000));
    user->setPasscodeType(1);
    user->setDataQuota(std::int64_t(5) << 30);
    user->setDataUsed(std::int64_t(300) << 20);
    user->setHasManagedCredentials(true);
    DVYUserInfoController::sharedController().presentUserInfoForUser(user);
    ui.advanceBy(0.5);
    auto shown = std::dynamic_pointer_cast<DVYUserInfoViewController>(navigation->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->user(), user);
    const Size preferred = shown->preferredContentSize();
    EXPECT_GT(preferred.width, 2 * 30.0);
    EXPECT_FALSE(ui.snapshot(*window, "user-info-pane").empty());
    ASSERT_TRUE(ui.tap("OK"));
    ui.advanceBy(0.5);
    EXPECT_FALSE(navigation->presentedViewController());
}

}  // namespace

#include "DVYLanguageAwareFont.h"

namespace {

TEST_F(Panes, LanguageAwareOutsetsAreNoneForScriptsThatStayInTheLineAndRoomAboveForStackedMarks) {
    const auto font = vorn::ui::Font::systemFont(48);
    for (const char* language : {"en_US", "fr", "de-DE", ""}) EXPECT_EQ(DVYLanguageAwareOutsets(font, language), DVYEdgeInsets{}) << language;
    const DVYEdgeInsets vietnamese = DVYLanguageAwareOutsets(font, "vi_VN");
    EXPECT_GT(vietnamese.top, 0) << "stacked accents reach above the line";
    for (const char* language : {"th_TH", "hi", "ar"}) {
        const DVYEdgeInsets outsets = DVYLanguageAwareOutsets(font, language);
        EXPECT_GE(outsets.top, 0) << language;
        EXPECT_GE(outsets.bottom, 0) << language;
    }
    EXPECT_GT(DVYLanguageAwareOutsets(font.withSize(96), "vi").top, vietnamese.top) << "grows with the size";
}

}  // namespace

namespace {

// Another process changes the device's profile (here: writes its state file)
// and posts the system-wide notice, as pupild's restriction clients do; the
// footers of this process follow it on the main queue, and one that is gone
// is no longer told.
TEST_F(Panes, AFooterFollowsAProfileChangeAnotherProcessPosts) {
    const char* build = std::getenv("VORN_TEST_BINARY_DIR");
    ASSERT_NE(build, nullptr);
    auto footer = DVYPrivacyView::defaultPrivacyView();
    auto gone = DVYPrivacyView::dynamicHeightPrivacyView();
    std::weak_ptr<DVYPrivacyView> weakGone = gone;
    gone.reset();
    EXPECT_TRUE(weakGone.expired());
    EXPECT_EQ(footer->assetTagText(), std::nullopt);

    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/ManagedConfiguration/DeviceState.plist",
                                            vorn::Value(vorn::Dictionary{{"AssetTag", "HS-0042"}, {"OrganizationName", "Valley District"}})));
    loop.runUntilIdle();
    EXPECT_EQ(footer->assetTagText(), std::nullopt) << "nothing told it yet";
    pid_t poster = vorn::testing::spawnChild({std::string(build) + "/tools/kipctl/kipctl", "--root", root, "post", KWProfileListChangedNotification},
                                             {.in = "/dev/null", .out = root + "/kipctl.out", .err = root + "/kipctl.err"});
    ASSERT_GT(poster, 0);
    EXPECT_EQ(vorn::testing::waitForChildExit(loop, poster, 20.0), 0);
    EXPECT_TRUE(loop.runUntil([&] { return footer->assetTagText() == std::optional<std::string>("HS-0042"); }, 10.0));
    EXPECT_EQ(footer->privacyText(), "This device is managed by Valley District and may be monitored.");
}

}  // namespace
