// The screen on which the student decides which name and photo teachers see.
// With a contact card of the student's own (the me card) it offers the switch
// "Use Name & Photo from My Card"; with the switch off the student types a
// name and picks a photo in the user row, shown in editing mode. When the
// screen goes away (not merely covered by the camera) it hands its user to
// its delegate; it stores nothing and sends no request.
//
//   auto editor = PUPUserEditorTableViewController::make();   // reads the me card once
//   editor->setUserObject(row.user());
//   editor->setDelegate(weak_from_this());
//   navigation->pushViewController(editor, true);
//
// Main thread only.
#pragma once

#include "OrvelleKit/OVKUser.h"
#include "PUPSwitchTableViewCell.h"
#include "PUPUserTableViewCell.h"
#include "UI/TableView.h"
#include "UI/ViewController.h"

#include "Foundation/NotificationCenter.h"

#include <cstdint>
#include <limits>
#include <optional>

class PUPUserEditorTableViewController;

class PUPUserEditorTableViewControllerDelegate {
public:
    virtual ~PUPUserEditorTableViewControllerDelegate() = default;
    virtual void userEditorTableViewControllerDidFinishEditingUser(PUPUserEditorTableViewController& editor) = 0;
};

class PUPUserEditorTableViewController : public vorn::ui::ViewController,
                                         public vorn::ui::TableViewDataSource,
                                         public vorn::ui::TableViewDelegate,
                                         public PUPSwitchTableViewCellDelegate,
                                         public PUPUserTableViewCellDelegate {
public:
    static constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();

    static std::shared_ptr<PUPUserEditorTableViewController> make();
    PUPUserEditorTableViewController();  // use make()
    ~PUPUserEditorTableViewController() override;

    void setDelegate(std::weak_ptr<PUPUserEditorTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The user being edited: the object the caller passed in.
    const std::shared_ptr<OVKUser>& user() const { return user_; }
    void setUser(const OVKUser& user);
    void setUserObject(std::shared_ptr<OVKUser> user);
    bool shouldShowPhoneticName() const { return showPhoneticName_; }
    void setShowPhoneticName(bool v) { showPhoneticName_ = v; }
    bool shouldShowFamilyNameFirst() const { return showFamilyNameFirst_; }
    void setShowFamilyNameFirst(bool v) { showFamilyNameFirst_ = v; }

    bool usesMeCardUser() const { return mUseMeCardUser; }
    const std::optional<OVKUser>& meCardUser() const { return mMeCardUser; }
    std::int64_t meCardSwitchCellSection() const { return mMeCardSwitchCellSection; }
    std::int64_t userCellSection() const { return mUserCellSection; }
    const std::shared_ptr<vorn::ui::TableView>& tableView() const { return table_; }
    std::shared_ptr<PUPUserTableViewCell> userCell() const;
    std::shared_ptr<PUPSwitchTableViewCell> switchCell() const;

    void updateTableView();
    void editorTextFieldDidChange();

    void loadView() override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(vorn::ui::TableView&) override { return int(mNumberOfSections); }
    int numberOfRowsInSection(vorn::ui::TableView&, int) override { return 1; }
    std::shared_ptr<vorn::ui::TableViewCell> cellForRow(vorn::ui::TableView&, vorn::ui::IndexPath indexPath) override;

    void switchCellValueDidChange(PUPSwitchTableViewCell& cell) override;
    void userTableViewCellDidEditUser(PUPUserTableViewCell& cell, const OVKUser& user) override;

private:
    // Hidden exactly when the switch is off and the row has no name; changed on the main run loop.
    void updateBackButton();

    std::optional<OVKUser> mMeCardUser;
    bool mUseMeCardUser = false;
    std::int64_t mNumberOfSections = 1;
    std::int64_t mMeCardSwitchCellSection = kNotFound;
    std::int64_t mUserCellSection = 0;
    std::weak_ptr<PUPUserEditorTableViewControllerDelegate> delegate_;
    std::shared_ptr<OVKUser> user_ = std::make_shared<OVKUser>();
    bool showPhoneticName_ = false;
    bool showFamilyNameFirst_ = false;
    bool editedWithoutCard_ = false;
    std::shared_ptr<vorn::ui::TableView> table_;
    vorn::NotificationCenter::ObserverToken textObservation_;
};
