#include "DVYTestEnvironment.h"

#include "DVYHomeButtonController.h"
#include "DVYLog.h"
#include "DVYResetableSingleton_Test.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/DispatchQueue.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "UI/Animation.h"
#include "UI/BasicAnimation.h"
#include "UI/DisplayCommit.h"

#include <utility>
#include <vector>

void DVYTestEnvironment::applyToPlatform(const DVYTestSupport& test, DVYPlatformServices_Vorn& services) {
    if (test.replacesRecentUsers()) services.setRecentUsersOverride(test.recentUsers());
    if (test.hardwareWithoutHome()) DKHomeScreenServices::setHomeButtonTypeOverride(2);
    if (test.alternativeWifiPickerTrigger()) DVYHomeButtonController::sharedController().setSinglePressPostsDoubleTap(true);
    if (const auto& note = test.fakeFooterNote())
        vorn::MCProfileConnection::sharedConnection().setFootnoteAndAssetTagOverride(std::pair(note->lockScreenFootnote, note->assetTag));
}

DVYClassRosterController::Source DVYTestEnvironment::configurationSource(const DVYTestSupport& test,
                                                                         std::function<std::shared_ptr<AppDelegate>()> delegate) {
    const auto& student = test.assignedStudent();
    if (!student) return test.configurationSource();
    return test.configurationSource([delegate, student = *student] {
        vorn::DispatchQueue::main().async([delegate, student] {
            vorn::ui::DisplayCommit::afterNextCommit([delegate, student] {
                auto self = delegate ? delegate() : nullptr;
                if (!self) return;
                std::optional<vorn::SecretData> password;
                if (student.password) password = student.password->copy();
                self->chooseUserWithIdentifier(student.studentIdentifier, student.classID, std::move(password), nullptr);
            });
        });
    });
}

bool DVYTestEnvironment::fastLaunchActivation(bool& activatedBefore) {
    vorn::ui::Animator::setSpeed(kFastLaunchAnimationSpeed);
    vorn::ui::BasicAnimation::setDragCoefficient(1 / kFastLaunchAnimationSpeed);
    return std::exchange(activatedBefore, true);
}

void DVYTestEnvironment::cleanUpEverything(std::shared_ptr<vorn::ui::Window>& window) {
    if (window) {
        for (auto& view : std::vector(window->subviews())) view->removeFromSuperview();
        window->setRootViewController(nullptr);
        window->removeFromSuperview();
        window.reset();
    }
    DVYResetableSingleton_Test::resetAll();
}
