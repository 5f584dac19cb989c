#include "OrvelleLockScreenPluginController.h"

#include "Foundation/Bundle.h"
#include "Foundation/RunLoop.h"
#include "KIP/SystemNotificationCenter.h"
#include "LockScreen/DHLockScreenPluginService.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "UI/Screen.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace vorn::ui;

namespace {

constexpr const char* kBundleName = "OrvelleLockScreen";
constexpr const char* kDidAppearNotification = "com.quorvin.pupild.lockScreenPluginDidAppear";
constexpr const char* kWantsDismissalNotification = "com.quorvin.pupild.lockScreenPluginWantsDismissal";
constexpr double kImageSide = 256.0;
constexpr double kStackSpacing = 32.0;
constexpr double kSideMargin = 20.0;      // "H:|-20-[_stackView]-20-|"
constexpr double kVerticalMargin = 30.0;  // "V:|->=30-[_stackView]->=30-|"
constexpr double kImageCentreOffset = -20.0;

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "LockScreen");
    return logger;
}

// Characters, not bytes: a passcode of four characters gives the keypad.
std::size_t characterCount(const std::string& text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Takes as long for a wrong passcode as for a right one of the same length.
bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void post(const char* name) {
    if (auto error = vorn::SystemNotificationCenter::shared().post(name))
        log().error("Could not post %{public}s: %{public}@", name, error->description());
}

std::string replacingFirst(std::string text, const std::string& placeholder, const std::string& with) {
    if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), with);
    return text;
}

}  // namespace

OrvelleLockScreenPluginController::~OrvelleLockScreenPluginController() { cancelProcessExitWatch(); }

std::optional<std::string> OrvelleLockScreenPluginController::passcode() const {
    const vorn::Value* value = lockScreenPluginContext_.find("passcode");
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
}

std::optional<std::string> OrvelleLockScreenPluginController::lockedByLabel() const {
    const vorn::Value* value = lockScreenPluginContext_.find("lockedByLabel");
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
}

pid_t OrvelleLockScreenPluginController::pupildPID() const {
    const vorn::Value* value = lockScreenPluginContext_.find("pupildPID");
    if (!value) return 0;
    // A number's integer value; a Boolean, a text or a number outside the process ids is none.
    if (const std::int64_t* integer = value->asInteger()) return *integer > 0 && *integer <= INT32_MAX ? pid_t(*integer) : 0;
    if (const double* real = value->asReal()) return std::isfinite(*real) && *real >= 1 && *real <= INT32_MAX ? pid_t(*real) : 0;
    return 0;
}

std::optional<Image> OrvelleLockScreenPluginController::lockedImage() const {
    return Image::systemImage("lock.circle", kImageSide);
}

std::shared_ptr<DHLockScreenPluginMutableAppearanceContext> OrvelleLockScreenPluginController::pluginAppearance() {
    auto appearance = std::make_shared<DHLockScreenPluginMutableAppearanceContext>();
    appearance->setPresentationStyle(1);
    appearance->setRestrictedCapabilities(~std::uint64_t(0));
    appearance->setBackgroundStyle(1);
    appearance->setNotificationBehavior(1);
    return appearance;
}

double OrvelleLockScreenPluginController::backOffSecondsAfterFailures(int failures) {
    if (failures < kFreeAttempts) return 0;
    int doublings = std::min(failures - kFreeAttempts, 10);  // 60 s * 2^4 already passes the cap
    return std::min(kFirstBackOffSeconds * double(1 << doublings), kMaximumBackOffSeconds);
}

void OrvelleLockScreenPluginController::pluginWillActivateWithContext(const DHLockScreenPluginActivationContext& context) {
    lockScreenPluginContext_ = context.userInfo();
    // A new lock starts with free attempts.
    failedAttempts_ = 0;
    if (contentLockView_) contentLockView_->setBackOffWait(0);
    // Already on screen: show this context now, and watch the daemon it names.
    if (appearanceState() == AppearanceState::Appearing || appearanceState() == AppearanceState::Appeared) {
        showContent();
        if (!pupildTerminatedSource_ || pupildTerminatedSource_->processIdentifier() != pupildPID()) startProcessExitWatch();
    }
}

void OrvelleLockScreenPluginController::loadView() {
    // The lock screen shows through: only the keypad or the symbol is drawn.
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::clear());
    setView(v);
}

void OrvelleLockScreenPluginController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    view()->setFrame(Screen::main().bounds());
    post(kDidAppearNotification);
    showContent();
    startProcessExitWatch();
}

void OrvelleLockScreenPluginController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Typed digits reach the keypad.
    if (contentLockView_) contentLockView_->becomeFirstResponder();
}

std::string OrvelleLockScreenPluginController::displayedLabel() const {
    auto label = lockedByLabel();
    if (!label || label->empty()) return OVKLocalizedString("Locked");
    return *label;
}

bool OrvelleLockScreenPluginController::wantsKeypad() const {
    auto code = passcode();
    return code && characterCount(*code) == 4;
}

void OrvelleLockScreenPluginController::showContent() {
    std::string label = displayedLabel();
    if (wantsKeypad()) {
        removeStack();
        if (!contentLockView_) {
            buildKeypad(label);
            if (contentLockView_ && appearanceState() == AppearanceState::Appeared) contentLockView_->becomeFirstResponder();
        } else {
            contentLockView_->updateStatusText(label, backOffText(), false);
        }
        return;
    }
    removeKeypad();
    if (!stackView_) {
        buildStack(label);
    } else {
        customLabel_->setText(label);
        customLabel_->setAccessibilityValue(label);
    }
    viewDidLayoutSubviews();
}

void OrvelleLockScreenPluginController::buildKeypad(const std::string& label) {
    auto keypad = DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(0);
    if (!keypad) return;
    keypad->setCustomBackgroundColor(Color::clear());
    keypad->setDelegate(std::shared_ptr<DHUIPasscodeLockViewDelegate>(shared_from_this(), this));
    keypad->updateStatusText(label, "", false);
    keypad->setFrame(view()->bounds());
    keypad->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->addSubview(keypad);
    contentLockView_ = keypad;
}

void OrvelleLockScreenPluginController::buildStack(const std::string& label) {
    // This bundle's own colour, resolved for the traits whenever it is drawn.
    static const int anchor = 0;
    Color color = Color::named("LockScreenInfo", vorn::Bundle::resourcesPathForAddress(&anchor)).value_or(Color::whiteColor());

    auto imageView = std::make_shared<ImageView>(lockedImage());
    imageView->setContentMode(ContentMode::ScaleAspectFit);
    imageView->setTintColor(color);
    imageView->setContentHuggingPriority(1.0f);

    auto customLabel = std::make_shared<Label>();
    customLabel->setTextAlignment(TextAlignment::Center);
    customLabel->setTextColor(color);
    customLabel->setAccessibilityTraits(vorn::ui::AccessibilityTrait::StaticText);
    customLabel->setFont(Font::preferredFont(TextStyle::Title1));
    customLabel->setNumberOfLines(0);
    customLabel->setText(label);
    customLabel->setAccessibilityValue(label);

    auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{imageView, customLabel});
    stack->setAxis(LayoutAxis::Vertical);
    stack->setAlignment(StackAlignment::Center);
    stack->setSpacing(kStackSpacing);
    stack->setFixedSize(imageView.get(), {kImageSide, kImageSide});
    view()->addSubview(stack);

    imageView_ = imageView;
    customLabel_ = customLabel;
    stackView_ = stack;
}

// The stack's constraints as frames: 20 points from each side, the image's
// centre 20 points above the view's (required), at least 30 points above and
// below (given up first: the label is cut before the image moves).
void OrvelleLockScreenPluginController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!stackView_) return;
    Rect b = view()->bounds();
    double width = std::max(0.0, b.width() - 2 * kSideMargin);
    double top = b.midY() + kImageCentreOffset - kImageSide / 2;
    double labelHeight = customLabel_->sizeThatFits({width, 1e6}).height;
    double room = b.height() - kVerticalMargin - (top + kImageSide + kStackSpacing);
    labelHeight = std::clamp(labelHeight, 0.0, std::max(0.0, room));
    stackView_->setFrame(Rect(b.x() + kSideMargin, top, width, kImageSide + kStackSpacing + labelHeight));
    stackView_->layoutIfNeeded();
}

void OrvelleLockScreenPluginController::removeKeypad() {
    if (!contentLockView_) return;
    contentLockView_->setBackOffWait(0);
    contentLockView_->removeFromSuperview();
    contentLockView_.reset();
}

void OrvelleLockScreenPluginController::removeStack() {
    if (!stackView_) return;
    stackView_->removeFromSuperview();
    stackView_.reset();
    customLabel_.reset();
    imageView_.reset();
}

std::string OrvelleLockScreenPluginController::backOffText() const {
    double seconds = backOffSecondsAfterFailures(failedAttempts_);
    if (seconds <= 0 || !contentLockView_ || !contentLockView_->isBackingOff()) return {};
    int minutes = int(std::lround(seconds / 60));
    if (minutes == 1) return OVKLocalizedString("Try again in 1 minute");
    return replacingFirst(OVKLocalizedString("Try again in %@ minutes"), "%@", std::to_string(minutes));
}

void OrvelleLockScreenPluginController::passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& lockView) {
    if (lockView.isBackingOff()) return;
    auto expected = passcode();
    bool right = expected && sameSecret(lockView.passcode(), *expected);
    if (right) {
        failedAttempts_ = 0;
        lockView.reset();  // the digits are not kept
        // pupild's monitor ends the lock; the host then releases this plug-in.
        post(kWantsDismissalNotification);
        return;
    }
    ++failedAttempts_;
    lockView.resetForFailedPasscode();
    if (double wait = backOffSecondsAfterFailures(failedAttempts_); wait > 0) {
        log().notice("Passcode entry is off for %d seconds after %d wrong passcodes", int(wait), failedAttempts_);
        lockView.setBackOffWait(wait);
        lockView.updateStatusText(displayedLabel(), backOffText(), false);
    }
}

void OrvelleLockScreenPluginController::passcodeLockViewBackOffDidEnd(DHUIPasscodeLockView& lockView) {
    lockView.updateStatusText(displayedLabel(), "", false);
}

void OrvelleLockScreenPluginController::startProcessExitWatch() {
    cancelProcessExitWatch();
    pid_t pid = pupildPID();
    auto source = vorn::DispatchProcessSource::make(pid);
    if (!source) {
        // Nobody could end this lock: it goes at once rather than stay for ever.
        log().error("Unloading pupild lock screen plugin because pupild (process %d) cannot be watched: %{public}@", int(pid),
                    source.error().description());
        std::weak_ptr<ViewController> weak = weak_from_this();
        vorn::RunLoop::main().post([weak] {
            if (auto self = std::static_pointer_cast<OrvelleLockScreenPluginController>(weak.lock())) self->disableOwnBundle();
        });
        return;
    }
    std::weak_ptr<ViewController> weak = weak_from_this();
    (*source)->setEventHandler([weak] {
        if (auto self = std::static_pointer_cast<OrvelleLockScreenPluginController>(weak.lock())) self->pupildDidTerminate();
    });
    pupildTerminatedSource_ = *source;
    pupildTerminatedSource_->resume();
}

void OrvelleLockScreenPluginController::cancelProcessExitWatch() {
    if (!pupildTerminatedSource_) return;
    pupildTerminatedSource_->cancel();
    pupildTerminatedSource_.reset();
}

void OrvelleLockScreenPluginController::pupildDidTerminate() {
    cancelProcessExitWatch();
    log().notice("Unloading pupild lock screen plugin because pupild was terminated");
    disableOwnBundle();
}

void OrvelleLockScreenPluginController::disableOwnBundle() {
    // The host may release this controller inside the call: keep it until the call returns.
    auto keep = shared_from_this();
    if (auto disabled = DHLockScreenPluginService().disableLockScreenBundle(kBundleName, std::nullopt); !disabled)
        log().error("Could not disable the lock screen bundle %{public}s: %{public}@", kBundleName, disabled.error().description());
}

DH_REGISTER_LOCK_SCREEN_PLUGIN(OrvelleLockScreenPluginController)
