// The row of one person of a class: the student or a teacher. A circular
// photo or a monogram, the full name and, for a teacher viewing the
// student's screen, the observing indicator. For the student's own row the
// host can turn on in-place editing: the full-name editor replaces the name
// and a tap on the photo offers to take, choose or delete one. Where the host
// gives a presenting controller, a tap on the row opens the name and photo
// editor. The row keeps the edited user in memory and reports every edit to
// its delegate; it stores nothing and sends no request.
//
//   cell->setUser(student);
//   cell->setDelegate(weak_from_this());
//   cell->setPresentingViewController(weak_from_this());   // disclosure + editor
//   cell->setEditingUser(true);                           // names and photo in place
//
// Main thread only.
#pragma once

#include "Contacts/Contact.h"
#include "Contacts/ContactAvatarViewController.h"
#include "OVKFullNameEditorViewDelegate.h"
#include "OrvelleKit/OVKUser.h"
#include "PUPUserFullNameEditorView.h"
#include "Settings/SHTableCell.h"
#include "UI/AlertController.h"
#include "UI/ImagePickerController.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/StackView.h"
#include "UI/ViewController.h"

class PUPUserTableViewCell;
class PUPUserEditorTableViewController;

class PUPUserTableViewCellDelegate {
public:
    virtual ~PUPUserTableViewCellDelegate() = default;
    virtual void userTableViewCellDidEditUser(PUPUserTableViewCell& cell, const OVKUser& user) = 0;
    // Optional: the row is about to show the editor.
    virtual void userTableViewCellWillPresentEditor(PUPUserTableViewCell& /*cell*/, PUPUserEditorTableViewController& /*editor*/) {}
};

class PUPUserTableViewCell : public SHTableCell,
                             public OVKFullNameEditorViewDelegate,
                             public vorn::ui::ImagePickerControllerDelegate {
public:
    // Picked photos are made at most this many pixels a side, so one always fits a message.
    static constexpr int kMaximumPhotoSide = 1024;
    static constexpr double kPhotoCompressionQuality = 0.8;

    PUPUserTableViewCell(vorn::ui::TableViewCellStyle style, std::string reuseIdentifier,
                         std::shared_ptr<SHSpecifier> specifier = nullptr);

    std::weak_ptr<PUPUserTableViewCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PUPUserTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<vorn::ui::ViewController> presentingViewController() const { return presenting_.lock(); }
    void setPresentingViewController(std::weak_ptr<vorn::ui::ViewController> controller);
    // The row's own copy of the person shown (shared with the editor it opens).
    const std::shared_ptr<OVKUser>& user() const { return user_; }
    void setUser(const OVKUser& user);
    bool isEditingUser() const { return editingUser_; }
    void setEditingUser(bool editing);
    bool isObserving() const { return observing_; }
    void setObserving(bool observing);
    bool isPresentingFullScreen() const { return presentingFullScreen_; }
    void setPresentingFullScreen(bool v) { presentingFullScreen_ = v; }
    bool shouldShowFamilyNameFirst() const { return showFamilyNameFirst_; }
    void setShowFamilyNameFirst(bool v);
    bool shouldShowPhoneticName() const { return showPhoneticName_; }
    void setShowPhoneticName(bool v);
    bool hasValidUser() const { return userFullNameEditorView_ && !userFullNameEditorView_->isEmpty(); }

    const std::shared_ptr<vorn::contacts::ContactAvatarViewController>& avatarViewController() const { return avatarViewController_; }
    std::shared_ptr<vorn::ui::View> avatarView() const { return avatarViewController_->view(); }
    const std::shared_ptr<vorn::contacts::Contact>& contact() const { return contact_; }
    const std::shared_ptr<vorn::ui::StackView>& contentStackView() const { return contentStackView_; }
    const std::shared_ptr<vorn::ui::Label>& fullNameLabel() const { return fullNameLabel_; }
    const std::shared_ptr<vorn::ui::ImageView>& screenObservationImageView() const { return screenObservationImageView_; }
    const std::shared_ptr<vorn::ui::ImageView>& userImageView() const { return userImageView_; }
    const std::shared_ptr<vorn::ui::View>& userImageWrapperView() const { return userImageWrapperView_; }
    const std::shared_ptr<PUPUserFullNameEditorView>& userFullNameEditorView() const { return userFullNameEditorView_; }
    // Whether the stack ends at the indicator (else at the row's edge).
    bool isContentStackTrailingToScreenObservation() const { return trailingToIndicator_; }

    // Actions (taps and the accessibility action).
    void didTapUserImage();
    void didTapCell();
    // The photo sheet, as the tap shows it: its actions in order.
    std::shared_ptr<vorn::ui::AlertController> makePhotoActionSheet();
    std::shared_ptr<vorn::ui::ImagePickerController> makeImagePickerController();

    static vorn::ui::Rect aspectFillFrameForViewOfSize(vorn::ui::Size size, const vorn::ui::Rect& frame);

    // Full-name editor.
    void userFullNameEditorDidEditGivenName(PUPUserFullNameEditorView& editor) override;
    void userFullNameEditorDidEditFamilyName(PUPUserFullNameEditorView& editor) override;
    void userFullNameEditorDidEditPhoneticGivenName(PUPUserFullNameEditorView& editor) override;
    void userFullNameEditorDidEditPhoneticFamilyName(PUPUserFullNameEditorView& editor) override;
    // Image picker.
    void imagePickerControllerDidFinishPicking(vorn::ui::ImagePickerController& picker,
                                               const vorn::ui::ImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(vorn::ui::ImagePickerController& picker) override;

    void layoutSubviews() override;
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;

private:
    void build();
    void userDidChange();
    void updateUserImageView();
    void updateAccessoryType();
    void updateContentStackViewConstraints();
    void updateShowFamilyNameFirstForNameComponents();
    void updateAccessibility();
    void reportEdit();

    std::weak_ptr<PUPUserTableViewCellDelegate> delegate_;
    std::weak_ptr<vorn::ui::ViewController> presenting_;
    std::shared_ptr<OVKUser> user_ = std::make_shared<OVKUser>();
    bool editingUser_ = false;
    bool observing_ = false;
    bool presentingFullScreen_ = false;
    bool showFamilyNameFirst_ = false;
    bool showPhoneticName_ = false;
    bool trailingToIndicator_ = false;
    vorn::ui::Size renderedAvatarSize_;

    std::shared_ptr<vorn::contacts::Contact> contact_;
    std::shared_ptr<vorn::contacts::ContactAvatarViewController> avatarViewController_;
    std::shared_ptr<vorn::ui::StackView> contentStackView_;
    std::shared_ptr<vorn::ui::Label> fullNameLabel_;
    std::shared_ptr<vorn::ui::ImageView> screenObservationImageView_;
    std::shared_ptr<vorn::ui::ImageView> userImageView_;
    std::shared_ptr<vorn::ui::View> userImageWrapperView_;
    std::shared_ptr<PUPUserFullNameEditorView> userFullNameEditorView_;
};
