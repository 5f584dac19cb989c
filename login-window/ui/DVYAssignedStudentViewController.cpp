#include "DVYAssignedStudentViewController.h"

#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserLoginPasswordViewController.h"
#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/OVKPupilDaemonProxy.h"
#include "Users/UMUserManager.h"

DVYAssignedStudentViewController::DVYAssignedStudentViewController(std::shared_ptr<LYUser> user)
    : DVYGreetdeckViewController("DVYAssignedStudentViewController", std::move(user)) {}

void DVYAssignedStudentViewController::viewDidLoad() {
    DVYGreetdeckViewController::viewDidLoad();
    greetdeckView()->setUser(userInfo(), false);
    if (greetdeckView()->isSwipeDevice()) fetchAuthMode();
}

void DVYAssignedStudentViewController::viewDidAppear(bool animated) {
    DVYGreetdeckViewController::viewDidAppear(animated);
    if (userInfo()) setActiveStudent(userInfo()->identifier());
}

std::optional<std::string> DVYAssignedStudentViewController::callToActionLabelText() const {
    return DVYLocalizedString(DVYIsSwipeDevice() ? "SWIPE_UP_TO_UNLOCK" : "PRESS_HOME_TO_UNLOCK");
}

void DVYAssignedStudentViewController::userActionTriggered() { startUnlockingDevice(); }

void DVYAssignedStudentViewController::bottomLeftVibrantButtonTapped() {
    setActiveStudent(std::nullopt);
    DVYGreetdeckViewController::bottomLeftVibrantButtonTapped();
}

void DVYAssignedStudentViewController::setActiveStudent(std::optional<std::string> identifier) {
    const bool clearing = !identifier;
    auto completion = [clearing](std::optional<vorn::Error> error) {
        if (!error) return;
        if (clearing) DVYLog(DVYLogCategory::UIBehavior).error("Failed to clear active student identifier: %@", *error);
        else DVYLog(DVYLogCategory::UIBehavior).error("Failed to set active student identifier: %@", *error);
    };
    if (setActiveStudent_) setActiveStudent_(std::move(identifier), completion);
    else OVKPupilDaemonProxy::setActiveStudentIdentifier(std::move(identifier), completion);
}

void DVYAssignedStudentViewController::startUnlockingDevice() {
    auto user = userInfo();
    if (!user) return;
    const bool known = userExists_ ? userExists_(user->username()) : vorn::UMUserManager::sharedManager()->userExists(user->username());
    if (!known && DVYUIUpdateSupport::sharedInstance().presentUserLimitIsReachedAlertIfNeeded()) return;
    DVYAuthenticationController& flow = authentication();
    flow.setDelegate(std::dynamic_pointer_cast<DVYAuthenticationControllerDelegate>(shared_from_this()));
    if (auto error = flow.startLoginFlowForUser(*user))
        DVYLog(DVYLogCategory::Auth).error("Could not start the login of the assigned student: %@", *error);
}

void DVYAssignedStudentViewController::fetchAuthMode() {
    auto user = userInfo();
    if (!user) return;
    isFetchingAuthMode_ = true;
    if (auto tracker = swipeUpAnimationController()) tracker->setEnabled(false);
    greetdeckView()->setCallToActionLabelEnabled(false);
    greetdeckView()->startProgressAnimation();
    std::weak_ptr<vorn::ui::ViewController> weak = weak_from_this();
    auto platformUser = vorn::UMUser(0, user->username(), user->displayName());
    authentication().fetchAuthModeIfNeededWithUser(platformUser, [weak](std::uint64_t, std::optional<vorn::Error>) {
        // May arrive on the flow's queue: the tracker and the flags are plain values, the view hops itself.
        vorn::DispatchQueue::main().async([weak] {
            auto self = std::dynamic_pointer_cast<DVYAssignedStudentViewController>(weak.lock());
            if (!self) return;
            self->isFetchingAuthMode_ = false;
            if (auto tracker = self->swipeUpAnimationController()) tracker->setEnabled(true);
            self->greetdeckView()->setCallToActionLabelEnabled(true);
            self->greetdeckView()->stopProgressAnimation();
        });
    });
}

void DVYAssignedStudentViewController::presentPasscodeViewControllerForUser(const vorn::UMUser& user,
                                                                           std::function<void()> passcodeViewDidAppearAction,
                                                                           std::function<void()> passcodeCanceledAction,
                                                                           EnteredAction passcodeEnteredAction) {
    DVYUserLoginPasswordViewController::presentForPlatformUser(navigationController(), user, std::move(passcodeViewDidAppearAction),
                                                               std::move(passcodeCanceledAction), std::move(passcodeEnteredAction));
}
