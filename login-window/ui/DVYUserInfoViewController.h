// The internal diagnostic pane of one user (pop-up kind 2): names, account,
// image address, last login and remote authentication, passcode type,
// account state, quota and use, sync state and managed credentials, with an
// OK button that closes it.
//
//   DVYUserInfoController::sharedController().presentUserInfoForUser(user);
//
// Main thread.
#pragma once

#include "DVYViewController.h"
#include "Lobby/LYUser.h"
#include "UI/Button.h"
#include "UI/Label.h"
#include "UI/StackView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class DVYStringfy {
public:
    // "%f %@" of the count in bytes, KB, MB or GB: each step only when the value is strictly over 1.
    static std::string dataSizeStringFromBytes(std::uint64_t bytes);
};

class DVYUserInfoStyle {
public:
    static DVYUserInfoStyle& sharedStyle();
    double stackViewSpacing() const { return 8; }
    double sidePadding() const { return 30; }
    double bottomPadding() const { return 15; }
    void applyIndicatorLabelThemeToLabel(vorn::ui::Label& label) const;
    void applyThemeToLabel(vorn::ui::Label& label) const;
    void applyRowStackViewPropertiesToStackView(vorn::ui::StackView& stack) const;
};

class DVYUserInfoViewDelegate {
public:
    virtual ~DVYUserInfoViewDelegate() = default;
    virtual void okButtonPressed(vorn::ui::Button& sender) = 0;
};

class DVYUserInfoView final : public vorn::ui::View {
public:
    static constexpr std::size_t kRowCount = 13;
    explicit DVYUserInfoView(vorn::ui::Rect frame = {});

    const std::shared_ptr<LYUser>& user() const { return user_; }
    // Only a different user object refills the values.
    void setUser(const std::shared_ptr<LYUser>& user);
    void setDelegate(std::weak_ptr<DVYUserInfoViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::array<std::shared_ptr<vorn::ui::Label>, kRowCount>& indicatorLabels() const { return indicators_; }
    const std::array<std::shared_ptr<vorn::ui::Label>, kRowCount>& valueLabels() const { return values_; }
    const std::shared_ptr<vorn::ui::Button>& okButton() const { return okButton_; }
    // The values shown for a user, in row order.
    static std::array<std::string, kRowCount> valuesForUser(const LYUser& user);

    void okButtonPressed(vorn::ui::Button& sender);
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void layoutSubviews() override;

private:
    // The indicators form one right-aligned column: each row's indicator takes the widest one's width.
    void activateConstraints();
    std::array<std::shared_ptr<vorn::ui::Label>, kRowCount> indicators_, values_;
    std::array<std::shared_ptr<vorn::ui::StackView>, kRowCount> rows_;
    std::shared_ptr<vorn::ui::StackView> containerStackView_, containerAndButtonStackView_;
    std::shared_ptr<vorn::ui::Button> okButton_;
    std::shared_ptr<LYUser> user_;
    std::weak_ptr<DVYUserInfoViewDelegate> delegate_;
};

class DVYUserInfoViewController final : public DVYViewController, public DVYUserInfoViewDelegate {
public:
    DVYUserInfoViewController();
    const std::shared_ptr<DVYUserInfoView>& userInfoView() const { return userInfoView_; }
    const std::shared_ptr<LYUser>& user() const { return user_; }
    void setUser(const std::shared_ptr<LYUser>& user);
    void viewDidLoad() override;
    void okButtonPressed(vorn::ui::Button& sender) override;

private:
    std::shared_ptr<DVYUserInfoView> userInfoView_;
    std::shared_ptr<LYUser> user_;
};

class DVYUserInfoController {
public:
    static DVYUserInfoController& sharedController();
    // Pop-up kind 2 for the user, no completion.
    void presentUserInfoForUser(const std::shared_ptr<LYUser>& user);
};
