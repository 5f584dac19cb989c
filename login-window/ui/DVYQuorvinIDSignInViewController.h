// The bottom screen of every view stack: a one-row table where a student types
// a managed account name and starts a login for it. The header shows the
// school's name and a prompt, the footer the sign-in button and the spinner
// the login flow runs. The bottom-left corner button opens the recent users
// or the class roster, the bottom-right one a guest session.
//
//   auto screen = std::make_shared<DVYQuorvinIDSignInViewController>();
//   screen->setDelegate(&DVYSignInController::sharedController());
//   navigation->setViewControllers({screen}, false);
//
// While a login it started runs, the screen is the login flow's delegate: it
// pushes the password screen and re-enables its button when the user gives
// up. Main thread only.
#pragma once

#include "DVYAuthenticationController.h"
#include "DVYMajorViewController.h"
#include "DVYPaneFooterView.h"
#include "DVYPrivacyView.h"
#include "DVYPaneHeaderView.h"
#include "DVYSignInController.h"
#include "UI/TableView.h"
#include "UI/TableViewCell.h"
#include "UI/TextField.h"

#include <memory>

// The user-name field: its edit menu offers only copy, paste and select all.
class DVYUsernameTextField final : public vorn::ui::TextField {
public:
    using vorn::ui::TextField::TextField;
    bool canPerformEditAction(vorn::ui::EditAction action) const override;
};

class DVYQuorvinIDSignInViewController final : public DVYMajorViewController,
                                               public vorn::ui::TextFieldDelegate,
                                               public vorn::ui::TableViewDataSource,
                                               public vorn::ui::TableViewDelegate,
                                               public DVYPaneFooterViewDelegate,
                                               public DVYAuthenticationControllerDelegate {
public:
    // Tests: a login flow over fakes instead of the shared one.
    explicit DVYQuorvinIDSignInViewController(DVYAuthenticationController* authentication = nullptr);

    DVYLoginDelegate* delegate() const { return delegate_; }
    void setDelegate(DVYLoginDelegate* delegate) { delegate_ = delegate; }
    const std::shared_ptr<vorn::ui::TableView>& tableView();
    const std::shared_ptr<DVYPaneHeaderView>& headerView();
    const std::shared_ptr<vorn::ui::TableViewCell>& usernameCell();
    const std::shared_ptr<DVYUsernameTextField>& usernameField();
    const std::shared_ptr<DVYPaneFooterView>& footerView();
    // The privacy footer at the bottom of the screen (made in viewDidLoad).
    const std::shared_ptr<DVYPrivacyView>& privacyView() const { return privacyView_; }
    // 1: recent users; 2: no recent users but a roster; 0: neither.
    int viewType() const;
    void setUsername(const std::string& username);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    std::int64_t preferredStatusBarStyle() const;

    // Corner buttons.
    bool shouldShowBottomLeftVibrantButton() const override { return viewType() != 0; }
    std::optional<std::string> titleForBottomLeftVibrantButton() const override;
    std::int64_t imageTypeForBottomLeftVibrantButton() const override { return 1; }
    void bottomLeftVibrantButtonTapped() override;
    bool shouldShowBottomRightVibrantButton() const override;
    std::optional<std::string> titleForBottomRightVibrantButton() const override;
    std::int64_t imageTypeForBottomRightVibrantButton() const override { return 4; }

    // Table: one section, one row, the header and footer views.
    int numberOfRowsInSection(vorn::ui::TableView&, int) override { return 1; }
    std::shared_ptr<vorn::ui::TableViewCell> cellForRow(vorn::ui::TableView&, vorn::ui::IndexPath) override;
    double heightForRow(vorn::ui::TableView&, vorn::ui::IndexPath) override;
    // The row stays clear on the table, with the style's separator inset.
    void willDisplayCell(vorn::ui::TableView&, vorn::ui::TableViewCell& cell, vorn::ui::IndexPath) override;
    std::shared_ptr<vorn::ui::View> viewForHeaderInTableView(vorn::ui::TableView&) { return headerView_; }
    double heightForHeaderInTableView(vorn::ui::TableView& table) const;
    std::shared_ptr<vorn::ui::View> viewForFooterInTableView(vorn::ui::TableView&);
    double heightForFooterInTableView(vorn::ui::TableView& table);

    // The user-name field.
    bool textFieldShouldReturn(vorn::ui::TextField&) override;
    void textFieldDidBeginEditing(vorn::ui::TextField& field) override;
    bool textFieldShouldChangeCharacters(vorn::ui::TextField& field, std::size_t location, std::size_t length,
                                         const std::string& replacement) override;

    void signInButtonPressed(vorn::ui::Button&) override { fetchAuthMode(); }

    // The login flow.
    std::shared_ptr<DVYPaneFooterView> progressView() { return footerView(); }
    void presentPasscodeViewControllerForUser(const vorn::UMUser& user, std::function<void()> passcodeViewDidAppearAction,
                                              std::function<void()> passcodeCanceledAction, EnteredAction passcodeEnteredAction) override;
    bool respondsToAuthenticationCanceled() const override { return true; }
    void authenticationCanceled() override;
    void startProgressAnimation() override { footerView()->startProgressAnimation(); }
    void stopProgressAnimation() override { footerView()->stopProgressAnimation(); }

private:
    void fetchAuthMode();
    void setHeaderTitle();
    DVYAuthenticationController& authentication() const;

    DVYAuthenticationController* authentication_;
    DVYLoginDelegate* delegate_ = nullptr;
    std::shared_ptr<vorn::ui::TableView> tableView_;
    std::shared_ptr<DVYPaneHeaderView> headerView_;
    std::shared_ptr<vorn::ui::TableViewCell> usernameCell_;
    std::shared_ptr<DVYUsernameTextField> usernameField_;
    std::shared_ptr<DVYPaneFooterView> footerView_;
    std::shared_ptr<DVYPrivacyView> privacyView_;
};
