// The full-screen content of the welcome and getting-ready screens: the
// user's avatar in the middle, the greeting near the top with an optional
// subtitle under it. This is the getting-ready mode's part of it (the
// greeting replaced by a fixed text); the welcome mode's greeting, footer,
// call-to-action and hints are not here yet.
//
//   auto view = DVYGreetdeckView::make(root->bounds());
//   view->setGettingReadyViewEnabled(true);
//   view->setUser(user, false);
//   view->setGettingReadyString(DVYLocalizedString("LOGGING_OUT"));
//
// Main thread only.
#pragma once

#include "DVYStyle.h"
#include "DVYUserAvatarView.h"
#include "Lobby/LYUser.h"
#include "UI/Label.h"
#include "UI/View.h"
#include "Users/UMUser.h"

#include <memory>
#include <optional>
#include <string>

class DVYGreetdeckView : public vorn::ui::View {
public:
    static std::shared_ptr<DVYGreetdeckView> make(vorn::ui::Rect frame, std::optional<std::string> callToActionLabelText = std::nullopt);
    DVYGreetdeckView(vorn::ui::Rect frame, std::optional<std::string> callToActionLabelText);

    // The contact and avatar of a login-service user (welcome screens) or a
    // device user (getting-ready screen); none: no contact. The greeting stays in getting-ready mode.
    void setUser(std::shared_ptr<LYUser> user, bool isTemporarySession);
    void setUser(const vorn::UMUser& user, bool isTemporarySession);
    bool isGettingReadyViewEnabled() const { return gettingReadyViewEnabled_; }
    void setGettingReadyViewEnabled(bool enabled);
    const std::string& gettingReadyString() const { return gettingReadyString_; }
    void setGettingReadyString(const std::string& text);
    const std::string& subtitleString() const { return subtitleString_; }
    void setSubtitleString(const std::string& text);
    void applyStyle(const DVYStyle& style);

    const std::shared_ptr<vorn::ui::Label>& greetingLabel() const { return greetingLabel_; }
    const std::shared_ptr<vorn::ui::Label>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<DVYUserAvatarView>& userAvatarView() const { return userAvatarView_; }
    const std::shared_ptr<vorn::contacts::Contact>& contact() const { return contact_; }

protected:
    void layoutSubviews() override;

private:
    std::optional<std::string> callToActionLabelText_;
    std::shared_ptr<vorn::ui::Label> greetingLabel_, subtitleLabel_;
    std::shared_ptr<DVYUserAvatarView> userAvatarView_;
    std::shared_ptr<vorn::contacts::Contact> contact_;
    bool gettingReadyViewEnabled_ = false;
    std::string gettingReadyString_, subtitleString_;
};
