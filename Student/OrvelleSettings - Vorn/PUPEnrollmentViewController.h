// The enrollment sheet: joining an invited class. It shows the inviting
// teacher and the class, the student's name and photo that the teacher will
// see, and the PIN entry. "Add" (enabled with a valid student and four
// digits) hands the course identifier, the student information and the PIN
// to the delegate and dismisses the sheet; "Cancel" dismisses it and sends
// nothing.
//
//   auto sheet = std::make_shared<PUPEnrollmentViewController>(invitation, defaultStudentInformation);
//   sheet->setDelegate(rootPane);
//   auto container = std::make_shared<NavigationController>(sheet);
//   container->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
//   rootPane->presentViewController(container, true);
//
// The PIN lives only in memory and is never logged. Main thread only.
#pragma once

#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/OVKUser.h"
#include "PUPUserEditorTableViewController.h"
#include "PUPUserTableViewCell.h"
#include "UI/NavigationItem.h"
#include "UI/TableView.h"
#include "UI/ViewController.h"

#include "Foundation/NotificationCenter.h"

#include <optional>

class PUPEnrollmentViewController;
class PUPPinEntryCell;

class PUPEnrollmentViewControllerDelegate {
public:
    virtual ~PUPEnrollmentViewControllerDelegate() = default;
    virtual void enrollmentViewControllerDidAcceptInvitation(PUPEnrollmentViewController& sheet,
                                                             const RKMControlGroupIdentifier& courseIdentifier,
                                                             const vorn::Dictionary& studentInformation,
                                                             const std::string& pin) = 0;
};

class PUPEnrollmentViewController : public vorn::ui::ViewController,
                                    public vorn::ui::TableViewDataSource,
                                    public vorn::ui::TableViewDelegate,
                                    public PUPUserTableViewCellDelegate,
                                    public PUPUserEditorTableViewControllerDelegate {
public:
    // The sheet's section 0 header is made as good as invisible.
    static constexpr double kInvisibleHeaderHeight = 1.0 / 8388608.0;  // 2^-23 points

    PUPEnrollmentViewController(std::shared_ptr<OVKCourseInvitation> invitation,
                                std::optional<vorn::Dictionary> defaultStudentInformation);
    ~PUPEnrollmentViewController() override;

    void setDelegate(std::weak_ptr<PUPEnrollmentViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<OVKCourseInvitation>& invitation() const { return invitation_; }

    // State, for the hosts and tests.
    const OVKUser& studentUser() const { return mStudentUser; }
    const OVKUser& instructorUser() const { return mInstructorUser; }
    bool shouldEditInPlace() const { return mShouldEditInPlace; }
    const std::shared_ptr<vorn::ui::BarButtonItem>& acceptButton() const { return mAcceptButton; }
    const std::shared_ptr<vorn::ui::TableView>& tableView() const { return table_; }
    std::shared_ptr<PUPPinEntryCell> pinEntryCell() const;
    std::shared_ptr<PUPUserTableViewCell> studentCell() const;

    void accept();
    void cancel();
    void pinCodeDidChange(vorn::ui::Control& sender);
    void makeTableViewScrollableIfNeeded(const vorn::Notification& notification);
    void updateToolbarItems();
    void updateStudentUser(const OVKUser& user);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfSections(vorn::ui::TableView&) override { return 3; }
    int numberOfRowsInSection(vorn::ui::TableView&, int) override { return 1; }
    std::shared_ptr<vorn::ui::TableViewCell> cellForRow(vorn::ui::TableView&, vorn::ui::IndexPath indexPath) override;
    std::string titleForHeaderInSection(vorn::ui::TableView&, int section) override;
    std::string titleForFooterInSection(vorn::ui::TableView&, int section) override;
    double heightForHeaderInSection(vorn::ui::TableView&, int section) override;
    void willDisplayFooterView(vorn::ui::TableView&, vorn::ui::View& view, int section) override;
    std::optional<vorn::ui::IndexPath> willSelectRow(vorn::ui::TableView&, vorn::ui::IndexPath indexPath) override;

    void userTableViewCellDidEditUser(PUPUserTableViewCell& cell, const OVKUser& user) override;
    void userTableViewCellWillPresentEditor(PUPUserTableViewCell& cell, PUPUserEditorTableViewController& editor) override;
    void userEditorTableViewControllerDidFinishEditingUser(PUPUserEditorTableViewController& editor) override;

private:
    std::shared_ptr<vorn::ui::BarButtonItem> mAcceptButton;
    std::optional<vorn::Dictionary> mDefaultInformation;
    bool mShouldEditInPlace = false;
    OVKUser mInstructorUser;
    OVKUser mStudentUser;
    std::optional<std::string> mPinCode;
    std::shared_ptr<OVKCourseInvitation> invitation_;
    std::weak_ptr<PUPEnrollmentViewControllerDelegate> delegate_;
    std::shared_ptr<vorn::ui::TableView> table_;
    vorn::NotificationCenter::ObserverToken keyboardShown_, keyboardHidden_;
    std::uint64_t pinAction_ = 0;
    std::weak_ptr<PUPPinEntryCell> pinCellWithAction_;
};
