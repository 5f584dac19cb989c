#include "PUPUserTableViewCell.h"

#include "Contacts/PersonNameFormatter.h"
#include "Foundation/UUID.h"
#include "OrvelleKit/OVKHelpers.h"
#include "PUPLocalizedText.h"
#include "PUPSettingsLog.h"
#include "PUPUserEditorTableViewController.h"
#include "PUPUserImage.h"
#include "Settings/SHClassRegistry.h"
#include "UI/AlertController.h"
#include "UI/GestureRecognizer.h"
#include "UI/NavigationController.h"

#include <QImage>

using namespace vorn::ui;
using vorn::contacts::PersonNameComponents;
using vorn::contacts::PersonNameFormatter;
using vorn::contacts::PersonNameOrder;
using vorn::contacts::PersonNameStyle;

namespace {

constexpr double kPhotoSide = 60;
constexpr double kStackSpacing = 10;
constexpr double kSystemSpacing = 8;

PersonNameComponents nameComponentsOf(const OVKUser& user) {
    PersonNameComponents names;
    names.givenName = user.givenName();
    names.familyName = user.familyName();
    names.phoneticGivenName = user.phoneticGivenName();
    names.phoneticFamilyName = user.phoneticFamilyName();
    return names;
}

// The picked square at most kMaximumPhotoSide pixels a side.
Image boundedPhoto(const Image& image) {
    const QImage& q = image.qimage();
    int side = PUPUserTableViewCell::kMaximumPhotoSide;
    if (q.width() <= side && q.height() <= side) return image;
    return Image(q.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

PUPUserTableViewCell::PUPUserTableViewCell(TableViewCellStyle, std::string reuseIdentifier, std::shared_ptr<SHSpecifier> specifier)
    : SHTableCell(TableViewCellStyle::Default, std::move(reuseIdentifier), std::move(specifier)) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
    showPhoneticName_ = ovk_showPhoneticNames();
}

void PUPUserTableViewCell::build() {
    if (contentStackView_) return;
    std::weak_ptr<View> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<PUPUserTableViewCell>(weak.lock()); };
    auto tapImage = [self](GestureRecognizer& g) {
        if (g.state() != GestureRecognized) return;
        if (auto me = self()) me->didTapUserImage();
    };

    contact_ = vorn::contacts::Contact::make();
    avatarViewController_ = std::make_shared<vorn::contacts::ContactAvatarViewController>();
    avatarViewController_->setContacts({contact_->copy()});
    avatarView()->setIsAccessibilityElement(true);
    avatarView()->setAccessibilityLabel(PUPLocalizedString("Your photo"));

    userImageView_ = std::make_shared<ImageView>();
    userImageView_->setUserInteractionEnabled(true);
    userImageView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(tapImage));
    userImageView_->setIsAccessibilityElement(true);
    userImageView_->setAccessibilityLabel(PUPLocalizedString("Your photo"));
    userImageView_->setAccessibilityCustomActions({{PUPLocalizedString("Edit your photo"), [self] {
        if (auto me = self()) me->didTapUserImage();
        return true;
    }}});

    userImageWrapperView_ = std::make_shared<View>();
    userImageWrapperView_->addSubview(userImageView_);
    userImageWrapperView_->addSubview(avatarView());
    userImageWrapperView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(tapImage));

    fullNameLabel_ = std::make_shared<Label>();
    fullNameLabel_->setFont(Font::preferredFont(TextStyle::Body));

    userFullNameEditorView_ = PUPUserFullNameEditorView::make();
    userFullNameEditorView_->setHidden(true);
    userFullNameEditorView_->setDelegate(std::static_pointer_cast<PUPUserTableViewCell>(shared_from_this()));
    userFullNameEditorView_->setShowPhoneticName(showPhoneticName_);
    userFullNameEditorView_->setShowFamilyNameFirst(showFamilyNameFirst_);

    screenObservationImageView_ = std::make_shared<ImageView>(Image::systemImage("strevavideo", 22));
    screenObservationImageView_->setIsAccessibilityElement(false);
    screenObservationImageView_->setTintColor(Color::systemBlue());
    screenObservationImageView_->setContentMode(ContentMode::Center);
    screenObservationImageView_->setHidden(true);

    contentStackView_ = std::make_shared<StackView>(
        std::vector<std::shared_ptr<View>>{userImageWrapperView_, fullNameLabel_, userFullNameEditorView_});
    contentStackView_->setAxis(LayoutAxis::Horizontal);
    contentStackView_->setAlignment(StackAlignment::Center);
    contentStackView_->setSpacing(kStackSpacing);
    contentStackView_->setFixedSize(userImageWrapperView_.get(), {kPhotoSide, kPhotoSide});
    contentView()->addSubview(contentStackView_);
    contentView()->addSubview(screenObservationImageView_);
    contentView()->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([self](GestureRecognizer& g) {
        if (g.state() != GestureRecognized) return;
        if (auto me = self()) me->didTapCell();
    }));

    updateContentStackViewConstraints();
    updateShowFamilyNameFirstForNameComponents();
    updateAccessoryType();
    updateAccessibility();
}

Rect PUPUserTableViewCell::aspectFillFrameForViewOfSize(Size size, const Rect& frame) { return aspectFillRect(size, frame); }

void PUPUserTableViewCell::setPresentingViewController(std::weak_ptr<ViewController> controller) {
    build();
    presenting_ = std::move(controller);
    updateAccessoryType();
}

void PUPUserTableViewCell::setUser(const OVKUser& user) {
    build();
    if (*user_ == user) return;
    user_ = std::make_shared<OVKUser>(user);
    userDidChange();
    updateUserImageView();
    layoutIfNeeded();
}

void PUPUserTableViewCell::setEditingUser(bool editing) {
    build();
    if (editing == editingUser_) return;
    editingUser_ = editing;
    if (!editing) userDidChange();
    fullNameLabel_->setHidden(editing);
    userFullNameEditorView_->setHidden(!editing);
    updateAccessoryType();
    updateContentStackViewConstraints();
    updateAccessibility();
    setNeedsLayout();
}

void PUPUserTableViewCell::setObserving(bool observing) {
    build();
    if (observing == observing_) return;
    observing_ = observing;
    screenObservationImageView_->setHidden(!(observing && !editingUser_));
    updateContentStackViewConstraints();
    updateAccessibility();
    setNeedsLayout();
}

void PUPUserTableViewCell::setShowPhoneticName(bool v) {
    build();
    if (v == showPhoneticName_) return;
    showPhoneticName_ = v;
    userFullNameEditorView_->setShowPhoneticName(v);
}

void PUPUserTableViewCell::setShowFamilyNameFirst(bool v) {
    build();
    if (v == showFamilyNameFirst_) return;
    showFamilyNameFirst_ = v;
    userFullNameEditorView_->setShowFamilyNameFirst(v);
}

void PUPUserTableViewCell::updateShowFamilyNameFirstForNameComponents() {
    bool familyFirst = PersonNameFormatter::nameOrderForComponents(PersonNameComponents{}, true) == PersonNameOrder::FamilyNameFirst;
    setShowFamilyNameFirst(familyFirst);
}

void PUPUserTableViewCell::userDidChange() {
    PersonNameComponents names = nameComponentsOf(*user_);
    // A person known only by a display name keeps it while shown; an edit always
    // rewrites it from the fields, so emptied fields give an empty name.
    if (editingUser_ || !names.isEmpty() || user_->displayName().empty())
        user_->setDisplayName(PersonNameFormatter::localizedString(names, PersonNameStyle::Long));
    fullNameLabel_->setText(user_->displayName());
    contact_->setGivenName(user_->givenName());
    contact_->setFamilyName(user_->familyName());
    contact_->setPhoneticGivenName(user_->phoneticGivenName());
    contact_->setPhoneticFamilyName(user_->phoneticFamilyName());
    avatarViewController_->setContacts({contact_->copy()});
    userFullNameEditorView_->setGivenName(user_->givenName());
    userFullNameEditorView_->setFamilyName(user_->familyName());
    userFullNameEditorView_->setPhoneticGivenName(user_->phoneticGivenName());
    userFullNameEditorView_->setPhoneticFamilyName(user_->phoneticFamilyName());
    updateAccessibility();
    if (editingUser_) reportEdit();
}

void PUPUserTableViewCell::reportEdit() {
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->userTableViewCellDidEditUser(*this, *user_);
}

void PUPUserTableViewCell::updateUserImageView() {
    auto avatar = avatarView();
    if (user_->imageIdentifier().empty() && user_->imageURL().empty()) {
        userImageView_->setHidden(true);
        avatar->setHidden(false);
    } else if (auto image = PUPUserImage(*user_); !image) {
        PUPGeneralLog().error("Failed to update user image view because only an image identifier is available: %{public}@",
                              user_->userIdentifier());
    } else if (Rect bounds = avatar->bounds(); bounds.width() > 0 || bounds.height() > 0) {
        userImageView_->setImage(PUPCircularImage(*image, bounds));
        renderedAvatarSize_ = bounds.size;
        userImageView_->setHidden(false);
        avatar->setHidden(true);
    }
    std::vector<std::weak_ptr<View>> visible;
    if (!userImageView_->isHidden()) visible.push_back(userImageView_);
    else visible.push_back(avatar);
    userImageWrapperView_->setAccessibilityElements(std::move(visible));
}

void PUPUserTableViewCell::updateAccessoryType() {
    auto presenter = presenting_.lock();
    bool disclosure = !editingUser_ && presenter && !dynamic_cast<PUPUserEditorTableViewController*>(presenter.get());
    setAccessoryType(disclosure ? TableViewCellAccessoryType::DisclosureIndicator : TableViewCellAccessoryType::None);
}

void PUPUserTableViewCell::updateContentStackViewConstraints() {
    trailingToIndicator_ = !screenObservationImageView_->isHidden();
    setNeedsLayout();
}

void PUPUserTableViewCell::updateAccessibility() {
    setIsAccessibilityElement(!editingUser_);
    if (editingUser_) {
        setAccessibilityLabel({});
        setAccessibilityElements({userImageWrapperView_, userFullNameEditorView_});
        return;
    }
    setAccessibilityElements({});
    setAccessibilityLabel(observing_ ? PUPLocalizedFormat("%@, viewing your screen", user_->displayName()) : user_->displayName());
}

void PUPUserTableViewCell::userFullNameEditorDidEditGivenName(PUPUserFullNameEditorView& editor) {
    user_->setGivenName(editor.givenName());
    userDidChange();
}
void PUPUserTableViewCell::userFullNameEditorDidEditFamilyName(PUPUserFullNameEditorView& editor) {
    user_->setFamilyName(editor.familyName());
    userDidChange();
}
void PUPUserTableViewCell::userFullNameEditorDidEditPhoneticGivenName(PUPUserFullNameEditorView& editor) {
    user_->setPhoneticGivenName(editor.phoneticGivenName());
    userDidChange();
}
void PUPUserTableViewCell::userFullNameEditorDidEditPhoneticFamilyName(PUPUserFullNameEditorView& editor) {
    user_->setPhoneticFamilyName(editor.phoneticFamilyName());
    userDidChange();
}

std::shared_ptr<AlertController> PUPUserTableViewCell::makePhotoActionSheet() {
    auto sheet = AlertController::make("", "", AlertStyle::ActionSheet);
    std::weak_ptr<View> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<PUPUserTableViewCell>(weak.lock()); };
    if (ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
        sheet->addAction(AlertAction::make(PUPLocalizedString("Take Photo"), AlertActionStyle::Default, [self] {
            auto me = self();
            auto presenter = me ? me->presentingViewController() : nullptr;
            if (!presenter) return;
            auto picker = me->makeImagePickerController();
            picker->setSourceType(ImagePickerSourceType::Camera);
            picker->setCameraCaptureMode(ImagePickerCameraCaptureMode::Photo);
            picker->setCameraDevice(ImagePickerCameraDevice::Front);
            picker->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
            me->setPresentingFullScreen(true);
            presenter->presentViewController(picker, true);
        }));
    }
    if (ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary)) {
        sheet->addAction(AlertAction::make(PUPLocalizedString("Choose Photo"), AlertActionStyle::Default, [self] {
            auto me = self();
            auto presenter = me ? me->presentingViewController() : nullptr;
            if (!presenter) return;
            auto picker = me->makeImagePickerController();
            picker->setSourceType(ImagePickerSourceType::PhotoLibrary);
            picker->setModalPresentationStyle(ModalPresentationStyle::Popover);
            picker->setPopoverSource(me->avatarView(), me->avatarView()->bounds());
            presenter->presentViewController(picker, true);
        }));
    }
    if (PUPUserImage(*user_)) {
        sheet->addAction(AlertAction::make(PUPLocalizedString("Delete Photo"), AlertActionStyle::Destructive, [self] {
            auto me = self();
            if (!me) return;
            me->user_->setUserImageData(std::nullopt);
            me->user_->setImageIdentifier({});
            me->reportEdit();
            me->updateUserImageView();
        }));
    }
    sheet->setModalPresentationStyle(ModalPresentationStyle::Popover);
    sheet->setPopoverSource(avatarView(), avatarView()->bounds());
    // The popover is as high as its rows (57 points each) and the sheet's bottom margin of 20.
    sheet->setPreferredContentSize({320, 20 + 57.0 * double(std::max<std::size_t>(1, sheet->actions().size()))});
    return sheet;
}

void PUPUserTableViewCell::didTapUserImage() {
    if (!editingUser_) return;
    auto presenter = presentingViewController();
    if (!presenter) return;
    presenter->presentViewController(makePhotoActionSheet(), true);
}

std::shared_ptr<ImagePickerController> PUPUserTableViewCell::makeImagePickerController() {
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(std::static_pointer_cast<PUPUserTableViewCell>(shared_from_this()));
    picker->setAllowsEditing(true);
    picker->setDisplayOptions(picker->displayOptions() | ImagePickerPhoneStyleInterface | ImagePickerAllowsAnySuperview |
                              ImagePickerRendersAtNativeScale | ImagePickerReturnsCropAtOneTimesScale);
    picker->view()->setBackgroundColor(Color::systemBackground());
    return picker;
}

void PUPUserTableViewCell::imagePickerControllerDidFinishPicking(ImagePickerController& picker, const ImagePickerMediaInfo& info) {
    auto keep = shared_from_this();
    setPresentingFullScreen(false);
    Image square = info.editedImage ? *info.editedImage : ImagePickerController::squareCrop(info.originalImage);
    user_->setUserImageData(boundedPhoto(square).jpegData(kPhotoCompressionQuality));
    user_->setImageIdentifier(vorn::UUID::random().uuidString());
    reportEdit();
    updateUserImageView();
    picker.dismissViewController(true);
}

void PUPUserTableViewCell::imagePickerControllerDidCancel(ImagePickerController& picker) {
    setPresentingFullScreen(false);
    picker.dismissViewController(true);
}

void PUPUserTableViewCell::didTapCell() {
    if (accessoryType() != TableViewCellAccessoryType::DisclosureIndicator) return;
    auto presenter = presentingViewController();
    if (!presenter) return;
    auto editor = PUPUserEditorTableViewController::make();
    editor->setUserObject(user_);
    editor->setShowPhoneticName(showPhoneticName_);
    editor->setShowFamilyNameFirst(showFamilyNameFirst_);
    if (auto delegate = delegate_.lock()) delegate->userTableViewCellWillPresentEditor(*this, *editor);
    // The adaptive show: onto the presenter's navigation stack, else modally.
    if (auto* navigation = presenter->navigationController()) navigation->pushViewController(editor, true);
    else presenter->presentViewController(editor, true);
}

Size PUPUserTableViewCell::sizeThatFits(Size size) const {
    EdgeInsets m = contentView()->layoutMargins();
    double height = kPhotoSide;
    if (editingUser_ && userFullNameEditorView_) height = std::max(height, userFullNameEditorView_->sizeThatFits({size.width, 0}).height);
    return {size.width, height + m.top + m.bottom};
}

void PUPUserTableViewCell::layoutSubviews() {
    build();
    SHTableCell::layoutSubviews();
    Rect content = contentView()->bounds();
    EdgeInsets m = contentView()->layoutMargins();
    Size indicator = screenObservationImageView_->intrinsicContentSize();
    double indicatorX = content.width() - kSystemSpacing - indicator.width;
    screenObservationImageView_->setFrame(Rect(indicatorX, (content.height() - indicator.height) / 2, indicator.width, indicator.height));
    // The stack ends at the row's edge, or at the indicator while it shows.
    double trailing = trailingToIndicator_ ? indicatorX : content.width();
    contentStackView_->setFrame(Rect(m.left, m.top, std::max(0.0, trailing - m.left), std::max(0.0, content.height() - m.top - m.bottom)));
    contentStackView_->layoutIfNeeded();
    Rect wrapper = userImageWrapperView_->bounds();
    avatarView()->setFrame(wrapper);
    userImageView_->setFrame(wrapper);
    // The photo is drawn at the avatar's size: draw it again when that size is first known or changes.
    if (!(wrapper.size == renderedAvatarSize_) && !(user_->imageIdentifier().empty() && user_->imageURL().empty()) &&
        PUPUserImage(*user_))
        updateUserImageView();
}

SH_REGISTER_CELL_CLASS(PUPUserTableViewCell)
