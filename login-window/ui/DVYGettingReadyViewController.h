// The screen the window shows while it hands the device over: before the
// switch into a user's session ("getting ready", in the user's own language,
// with the user's avatar) and before the return to the login user after
// inactivity ("logging out"). It holds the view-stack updates back and keeps
// the Wi-Fi picker away while it shows.
//
//   auto screen = std::make_shared<DVYGettingReadyViewController>();
//   screen->setUser(user);
//   screen->setIsTemporarySession(false);
//   DVYPushGettingReadyScreen(navigation, screen, [] { /* switch */ });
//
// The pusher's block runs once, after the display's next commit that follows
// the screen's appearance: the switch starts only when the screen is really on
// display. Main thread only.
#pragma once

#include "DVYGreetdeckView.h"
#include "DVYMajorViewController.h"
#include "Users/UMUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DVYGettingReadyViewController final : public DVYMajorViewController {
public:
    DVYGettingReadyViewController();

    const std::shared_ptr<DVYGreetdeckView>& gettingReadyToSwitchView() const { return gettingReadyToSwitchView_; }
    const std::optional<vorn::UMUser>& user() const { return user_; }
    void setUser(std::optional<vorn::UMUser> user) { user_ = std::move(user); }
    bool isTemporarySession() const { return isTemporarySession_; }
    void setIsTemporarySession(bool temporary) { isTemporarySession_ = temporary; }
    const std::function<void()>& displayAnimationCompletionBlock() const { return displayAnimationCompletionBlock_; }
    bool setDisplayAnimationCompletionBlock(std::function<void()> block) override;
    // 0 getting ready, 1 logging out.
    std::uint64_t titleType() const { return titleType_; }
    void setTitleType(std::uint64_t titleType);

    // The text for `key` in the localization that serves `languages` best, else in the process's language.
    static std::string localizedStringForKey(const std::string& key, const std::vector<std::string>& languages);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    std::int64_t preferredStatusBarStyle() const;
    bool shouldAutorotate() const override { return false; }
    std::optional<bool> shouldSetIdleTimerAsIfLocked() const override { return false; }
    std::shared_ptr<LYUser> userForStatusBarDisplay() const override;
    std::optional<bool> shouldAllowUIUpdate() const override { return false; }
    std::optional<bool> suppressesWiFiPicker() const override { return true; }
    bool isGettingReadyViewController() const override { return true; }

private:
    void updateGettingReadyToSwitchViewTitle();

    std::shared_ptr<DVYGreetdeckView> gettingReadyToSwitchView_;
    std::optional<vorn::UMUser> user_;
    bool isTemporarySession_ = false;
    std::function<void()> displayAnimationCompletionBlock_;
    std::uint64_t titleType_ = 0;
};
