// The full-screen content of the welcome screens and of the getting-ready
// screen: over the wallpaper, the user's avatar in the middle, a greeting near
// the top (with an optional subtitle), the privacy footer, on internal builds a
// small legal line, and at the bottom the call-to-action label with a spinner
// that stands in for it while a login is prepared. On a device without a home
// button it also shows the home affordance and runs hint cycles (a 3 s pause,
// then three 4 s lifts and fades of the call-to-action text and nudges of the
// affordance) while it is in a window with the call-to-action enabled.
//
//   auto view = DVYGreetdeckView::make(bounds, DVYLocalizedString("PRESS_HOME_TO_UNLOCK"));
//   view->setUser(student, false);                // "Hello, Ada"
//   view->setCallToActionLabelEnabled(false);     // any queue
//
// Main thread, except setCallToActionLabelEnabled. The greeting format's name
// token is filled with the user's name; roster names are only ever arguments
// of the localized formats, never formats themselves.
#pragma once

#include "DVYPrivacyView.h"
#include "DVYStyle.h"
#include "DVYUserAvatarView.h"
#include "Contacts/Contact.h"
#include "Deckhall/ui/DHUICallToActionLabel.h"
#include "Deckhall/ui/DHUIHomeAffordanceView.h"
#include "Foundation/RunLoop.h"
#include "Lobby/LYUser.h"
#include "UI/ActivityIndicatorView.h"
#include "UI/Label.h"
#include "UI/LayerAnimation.h"
#include "Users/UMUser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DVYProgressAnimationProtocol {
public:
    virtual ~DVYProgressAnimationProtocol() = default;
    virtual void startProgressAnimation() = 0;
    virtual void stopProgressAnimation() = 0;
};

inline constexpr const char* kDVYGreetdeckIsLastAnimationKey = "kDVYGreetdeckIsLastAnimationKey";
inline constexpr const char* kDVYGreetdeckHomeAffordanceNormalAnimation = "kDVYGreetdeckHomeAffordanceNormalAnimation";
inline constexpr const char* kDVYGreetdeckHomeAffordanceResetAnimation = "kDVYGreetdeckHomeAffordanceResetAnimation";

// Whether this device confirms with a swipe up (no home button: the home-button type is 2).
bool DVYIsSwipeDevice();

class DVYGreetdeckView final : public vorn::ui::View,
                               public vorn::ui::LayerAnimationDelegate,
                               public DVYProgressAnimationProtocol {
public:
    static std::shared_ptr<DVYGreetdeckView> make(vorn::ui::Rect frame, std::optional<std::string> callToActionLabelText = std::nullopt);
    // Use make: the hint animations tell the view through a weak reference.
    DVYGreetdeckView(vorn::ui::Rect frame, std::optional<std::string> callToActionLabelText);
    ~DVYGreetdeckView() override;

    // The greeting for a contact: the name format's first "<[a-z]+>" token filled with the
    // name it asks for ("<firstname>" short, "<surname>" family, "<fullname>" medium), used as the
    // one argument of "INFORMAL_WELCOME_TITLE_FORMAT_USER"; "INFORMAL_WELCOME_TITLE_NO_NAME" for
    // no contact, a temporary session, no token, an unknown one or a missing name part.
    static std::string greetingText(const vorn::contacts::Contact* contact, bool isTemporarySession, const std::string& nameFormat);
    // The format with its first token replaced, or none when no name comes out.
    static std::optional<std::string> namedFormat(const std::string& nameFormat, const vorn::contacts::Contact& contact);
    // "%@, %@ %@" with the three legal texts.
    static std::string legalString();

    // A login-service user (welcome screens) or a device user (getting-ready screen); none keeps the greeting.
    void setUser(std::shared_ptr<LYUser> user, bool isTemporarySession);
    void setUser(const vorn::UMUser& user, bool isTemporarySession);
    bool isGettingReadyViewEnabled() const { return gettingReadyViewEnabled_; }
    void setGettingReadyViewEnabled(bool enabled);
    const std::string& gettingReadyString() const { return gettingReadyString_; }
    void setGettingReadyString(const std::string& text);
    const std::string& subtitleString() const { return subtitleString_; }
    void setSubtitleString(const std::string& text);
    bool isCallToActionLabelEnabled() const { return callToActionLabelEnabled_; }
    void setCallToActionLabelEnabled(bool enabled);  // any queue
    void applyStyle(const DVYStyle& style);

    void startProgressAnimation() override;
    void stopProgressAnimation() override;

    const std::shared_ptr<vorn::ui::Label>& greetingLabel() const { return greetingLabel_; }
    const std::shared_ptr<vorn::ui::Label>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<vorn::ui::Label>& legalTextLabel() const { return legalTextLabel_; }
    const std::shared_ptr<DVYPrivacyView>& privacyView() const { return privacyView_; }
    const std::shared_ptr<DVYUserAvatarView>& userAvatarView() const { return userAvatarView_; }
    const std::shared_ptr<DHUICallToActionLabel>& callToActionLabel() const { return callToActionLabel_; }
    const std::optional<std::string>& callToActionLabelText() const { return callToActionLabelText_; }
    const std::shared_ptr<vorn::ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<DHUIHomeAffordanceView>& dynamicHomeAffordance() const { return dynamicHomeAffordance_; }
    const std::shared_ptr<vorn::contacts::Contact>& contact() const { return contact_; }
    bool isSwipeDevice() const { return swipe_; }

    // Animation key for a key path, iteration and kind: "<base>-<keyPath>-<iteration>".
    static std::string animationKey(const std::string& keyPath, unsigned long iteration, bool reset);

    void layoutSubviews() override;
    void didMoveToWindow() override;
    void animationDidStop(vorn::ui::LayerAnimation& animation, bool finished) override;

private:
    void setContact(std::shared_ptr<vorn::contacts::Contact> contact);
    void showCallToAction();
    void hideCallToAction();
    void addTeachableMomentsAnimation();
    void addTeachableMomentsResetAnimation();
    void resetKeyPath(vorn::ui::View& layer, const std::string& keyPath);

    std::shared_ptr<vorn::ui::Label> greetingLabel_, subtitleLabel_, legalTextLabel_;
    std::shared_ptr<DVYPrivacyView> privacyView_;
    std::shared_ptr<DVYUserAvatarView> userAvatarView_;
    std::shared_ptr<DHUICallToActionLabel> callToActionLabel_;
    std::optional<std::string> callToActionLabelText_;
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
    std::shared_ptr<DHUIHomeAffordanceView> dynamicHomeAffordance_;
    std::shared_ptr<vorn::contacts::Contact> contact_;
    std::uint64_t imageObservation_ = 0;
    std::atomic<bool> callToActionLabelEnabled_{false};
    bool gettingReadyViewEnabled_ = false;
    std::string gettingReadyString_, subtitleString_;
    bool swipe_ = false;
    double greetingMinimumHeight_ = 0;
    vorn::TimerHandle pendingHint_;
};
