#include "DVYAnonymousViewController.h"

#include "DVYLocalizedString.h"
#include "Foundation/DispatchQueue.h"
#include "UI/AlertController.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

DVYAnonymousViewController::DVYAnonymousViewController() : DVYGreetdeckViewController("DVYAnonymousViewController", anonymousUser()) {}

std::shared_ptr<LYUser> DVYAnonymousViewController::anonymousUser() {
    auto user = LYUser::make();
    user->setGivenName(DVYLocalizedString("GUEST"));
    return user;
}

void DVYAnonymousViewController::viewDidLoad() {
    DVYGreetdeckViewController::viewDidLoad();
    greetdeckView()->setSubtitleString(DVYLocalizedString("TEMPORARY_SESSION_WARNING"));
    greetdeckView()->setUser(userInfo(), true);
}

std::optional<std::string> DVYAnonymousViewController::callToActionLabelText() const {
    return DVYLocalizedString(DVYIsSwipeDevice() ? "SWIPE_UP_TO_SIGNIN" : "PRESS_HOME_TO_SIGNIN");
}

void DVYAnonymousViewController::userActionTriggered() {
    authentication().startLoginFlowForAnonymousTemporaryUserWithResultResponder(
        std::dynamic_pointer_cast<DVYPasscodeVerificationResultResponder>(shared_from_this()));
}

std::optional<std::string> DVYAnonymousViewController::titleForBottomLeftVibrantButton() const { return DVYLocalizedString("CANCEL"); }

void DVYAnonymousViewController::passcodeVerificationFailedWithErrorMessage(std::optional<std::string> message) {
    auto alert = AlertController::make("", message.value_or(""), AlertStyle::Alert);
    // The toolkit dismisses an alert before its action's handler runs.
    alert->addAction(AlertAction::make(DVYLocalizedString("OK"), AlertActionStyle::Default));
    std::weak_ptr<ViewController> weak = weak_from_this();
    vorn::DispatchQueue::main().async([weak, alert] {
        auto self = weak.lock();
        if (!self) return;
        if (NavigationController* navigation = self->navigationController()) navigation->presentViewController(alert, true);
    });
}
