#include "DVYGettingReadyViewController.h"

#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "UI/DisplayCommit.h"

using namespace vorn::ui;

DVYGettingReadyViewController::DVYGettingReadyViewController() : DVYMajorViewController("DVYGettingReadyViewController") {}

bool DVYGettingReadyViewController::setDisplayAnimationCompletionBlock(std::function<void()> block) {
    displayAnimationCompletionBlock_ = std::move(block);
    return true;
}

void DVYGettingReadyViewController::setTitleType(std::uint64_t titleType) {
    if (titleType == titleType_) return;
    titleType_ = titleType;
    updateGettingReadyToSwitchViewTitle();
}

std::string DVYGettingReadyViewController::localizedStringForKey(const std::string& key, const std::vector<std::string>& languages) {
    if (auto text = DVYLocalizedStringForLanguages(key, languages)) return *text;
    return DVYLocalizedString(key);
}

void DVYGettingReadyViewController::viewDidLoad() {
    DVYMajorViewController::viewDidLoad();
    // The switch goes to the home screen's wallpaper: its stand-in shows behind the logged-in style.
    this->view()->setBackgroundColor(DVYStandInWallpaperColor(DVYStyle::sharedStyleForLoggedInState()));
    auto view = DVYGreetdeckView::make(this->view()->bounds());
    view->setGettingReadyViewEnabled(true);
    if (user_) view->setUser(*user_, isTemporarySession_);
    else view->setUser(std::shared_ptr<LYUser>(), isTemporarySession_);
    view->applyStyle(DVYStyle::sharedStyleForLoggedInState());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (isTemporarySession_) view->setSubtitleString(DVYLocalizedString("TEMPORARY_SESSION_WARNING"));
    this->view()->addSubview(view);
    gettingReadyToSwitchView_ = view;
    updateGettingReadyToSwitchViewTitle();
    if (auto done = DKHomeScreenServices::shared().setAllApplicationsProgress(false, 100); !done)
        DVYLog(DVYLogCategory::UIBehavior).error("Could not stop the applications' progress: %@", done.error());
}

void DVYGettingReadyViewController::viewDidAppear(bool animated) {
    DVYMajorViewController::viewDidAppear(animated);
    if (!displayAnimationCompletionBlock_) return;
    // The block is read again once the appearance reached the display.
    std::weak_ptr<DVYGettingReadyViewController> weak =
        std::static_pointer_cast<DVYGettingReadyViewController>(shared_from_this());
    DisplayCommit::afterNextCommit([weak] {
        auto self = weak.lock();
        if (self && self->displayAnimationCompletionBlock_) self->displayAnimationCompletionBlock_();
    });
}

std::int64_t DVYGettingReadyViewController::preferredStatusBarStyle() const {
    return DVYStyle::sharedStyleForLoggedInState().statusBarStyle();
}

std::shared_ptr<LYUser> DVYGettingReadyViewController::userForStatusBarDisplay() const {
    return user_ ? LYUser::userFromPlatformUser(*user_) : nullptr;
}

void DVYGettingReadyViewController::updateGettingReadyToSwitchViewTitle() {
    if (!gettingReadyToSwitchView_) return;
    if (titleType_ == 1) gettingReadyToSwitchView_->setGettingReadyString(DVYLocalizedString("LOGGING_OUT"));
    else if (titleType_ == 0)
        gettingReadyToSwitchView_->setGettingReadyString(
            localizedStringForKey("GETTING_READY_TITLE", user_ ? user_->languages : std::vector<std::string>{}));
}
