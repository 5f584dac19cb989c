// The getting-ready screen: its title in the user's language (else the
// process's), the logging-out and temporary-session texts, and the pusher's
// block, which runs only after the display has committed the screen.
#include "DVYGettingReadyViewController.h"
#include "DVYUserAvatarViewWithPQMonogrammer.h"
#include "DVYWindowTest.h"
#include "UI/DisplayCommit.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

const char* kEnglishTitle = "Getting Ready…";
const char* kArabicTitle = "جارٍ التجهيز…";

vorn::UMUser student(std::vector<std::string> languages) {
    vorn::UMUser user(501, "ada", "Ada Lovelace");
    user.givenName = "Ada";
    user.familyName = "Lovelace";
    user.languages = std::move(languages);
    return user;
}

class GettingReady : public DVYWindowTest {
protected:
    std::shared_ptr<Window> showOnNavigation(std::shared_ptr<DVYGettingReadyViewController> screen, std::function<void()> onDisplay) {
        auto window = showChosenStack();
        DVYPushGettingReadyScreen(*navigation, screen, std::move(onDisplay));
        return window;
    }
    void renderAvatar(DVYGettingReadyViewController& screen) {
        auto avatar = std::dynamic_pointer_cast<DVYUserAvatarViewWithPQMonogrammer>(screen.gettingReadyToSwitchView()->userAvatarView());
        for (int i = 0; avatar && i < 3; ++i) {
            avatar->operationQueue().waitUntilAllOperationsAreFinished(10);
            ui.settle();
        }
    }
};

TEST_F(GettingReady, TheTitleIsInTheUsersLanguageElseInTheProcessLanguage) {
    struct Case {
        std::vector<std::string> languages;
        const char* title;
    } cases[] = {
        {{"ar-EG"}, kArabicTitle},
        {{"fr", "ar_SA"}, kArabicTitle},  // the first language a localization serves
        {{"fr", "de"}, kEnglishTitle},    // none matches: the process's language
        {{}, kEnglishTitle},
    };
    for (const auto& c : cases) {
        auto screen = std::make_shared<DVYGettingReadyViewController>();
        screen->setUser(student(c.languages));
        screen->view();
        EXPECT_EQ(screen->gettingReadyToSwitchView()->greetingLabel()->text(), c.title)
            << (c.languages.empty() ? "none" : c.languages.front());
        EXPECT_TRUE(screen->gettingReadyToSwitchView()->subtitleString().empty());
    }
    EXPECT_EQ(DVYGettingReadyViewController::localizedStringForKey("NO_SUCH_KEY", {"ar"}), "NO_SUCH_KEY");
    EXPECT_EQ(DVYGettingReadyViewController::localizedStringForKey("", {"ar"}), "");

    // Logging out has no user; the title type follows while shown, an unknown one changes nothing.
    auto screen = std::make_shared<DVYGettingReadyViewController>();
    screen->setUser(student({"ar"}));
    screen->view();
    auto& title = *screen->gettingReadyToSwitchView()->greetingLabel();
    screen->setTitleType(1);
    EXPECT_EQ(title.text(), "Logging Out…");
    screen->setTitleType(7);
    EXPECT_EQ(title.text(), "Logging Out…");
    screen->setTitleType(0);
    EXPECT_EQ(title.text(), kArabicTitle);
}

TEST_F(GettingReady, TheCompletionRunsOnlyAfterTheDisplayCommit) {
    int switches = 0;
    double alphaWhenRun = -1;
    std::uint64_t commitsWhenRun = 0;
    auto screen = std::make_shared<DVYGettingReadyViewController>();
    screen->setUser(student({"en"}));
    auto window = showOnNavigation(screen, [&] {
        ++switches;
        alphaWhenRun = screen->view()->alpha();
        commitsWhenRun = vorn::ui::DisplayCommit::commitCount();
    });
    EXPECT_EQ(switches, 0);
    const auto commitsBefore = DisplayCommit::commitCount();
    ui.advanceBy(0.6);  // the fade through black ends, the screen appears, the display commits
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(alphaWhenRun, 1.0);  // fully brought in
    EXPECT_EQ(commitsWhenRun, commitsBefore + 1);
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_TRUE(DVYUIUpdateSupport::sharedInstance().isViewUpdateDisabled());
    EXPECT_EQ(screen->suppressesWiFiPicker(), std::optional<bool>(true));
    EXPECT_EQ(screen->shouldSetIdleTimerAsIfLocked(), std::optional<bool>(false));
    EXPECT_FALSE(screen->shouldAutorotate());
    ASSERT_TRUE(screen->userForStatusBarDisplay());
    EXPECT_EQ(screen->userForStatusBarDisplay()->username(), "ada");
    renderAvatar(*screen);
    ui.snapshot(*window, "getting-ready");

    // The appearance itself runs nothing: only the commit after it does.
    screen->viewDidAppear(false);
    EXPECT_EQ(switches, 1);
    loop.runUntilIdle();
    EXPECT_EQ(switches, 2);

    // Without a block an appearance asks for no commit.
    screen->setDisplayAnimationCompletionBlock(nullptr);
    const auto commits = DisplayCommit::commitCount();
    screen->viewDidAppear(false);
    loop.runUntilIdle();
    EXPECT_EQ(DisplayCommit::commitCount(), commits);
}

TEST_F(GettingReady, ATemporarySessionShowsTheWarningAndLoggingOutOnlyItsTitle) {
    auto guest = std::make_shared<DVYGettingReadyViewController>();
    guest->setUser(student({"en"}));
    guest->setIsTemporarySession(true);
    auto window = showOnNavigation(guest, [] {});
    ui.advanceBy(0.6);
    EXPECT_EQ(guest->gettingReadyToSwitchView()->subtitleLabel()->text(),
              "Everything you do in this session will be erased when you log out.");
    renderAvatar(*guest);
    ui.snapshot(*window, "getting-ready-guest");

    auto out = std::make_shared<DVYGettingReadyViewController>();
    out->setTitleType(1);
    DVYPushGettingReadyScreen(*navigation, out, [] {});
    ui.advanceBy(0.6);
    EXPECT_EQ(out->gettingReadyToSwitchView()->greetingLabel()->text(), "Logging Out…");
    EXPECT_FALSE(out->gettingReadyToSwitchView()->contact());
    EXPECT_FALSE(out->userForStatusBarDisplay());
    ui.snapshot(*window, "logging-out");
}

}  // namespace
