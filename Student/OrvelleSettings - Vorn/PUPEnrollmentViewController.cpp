#include "PUPEnrollmentViewController.h"

#include "PUPLocalizedText.h"
#include "PUPPinEntryCell.h"
#include "PUPTeacherAndClassCell.h"
#include "Quendle/QNDQueueFunctions.h"
#include "UI/Keyboard.h"
#include "UI/Label.h"
#include "UI/NavigationBar.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

namespace {
constexpr const char* kTeacherCell = "TeacherCell";
constexpr const char* kUserCell = "UserCell";
constexpr const char* kPinEntryCell = "PinEntryCell";
constexpr const char* kFooter =
    "Adding this class allows the teacher to access and control your Vessa, including opening apps and navigating to "
    "websites, chapters, and pages.";
}  // namespace

PUPEnrollmentViewController::PUPEnrollmentViewController(std::shared_ptr<OVKCourseInvitation> invitation,
                                                         std::optional<vorn::Dictionary> defaultStudentInformation)
    : mDefaultInformation(std::move(defaultStudentInformation)), invitation_(std::move(invitation)) {
    // The student: the default information, the contact card in its place when it
    // says so (keeping the default's identifier), else an empty user edited in place.
    std::optional<OVKUser> student;
    if (mDefaultInformation && !mDefaultInformation->empty()) student = OVKUser::initWithDictionary(*mDefaultInformation);
    if (!student || student->isMeCardUser()) {
        if (auto card = OVKUser::meCardUser()) {
            if (student) card->setUserIdentifier(student->userIdentifier());
            student = std::move(card);
        }
    }
    if (!student) {
        student = OVKUser();
        mShouldEditInPlace = true;
    }
    mStudentUser = std::move(*student);
    if (invitation_) {
        mInstructorUser.setDisplayName(invitation_->instructorName().value_or(""));
        mInstructorUser.setUserImageData(invitation_->instructorImageData());
    }
}

PUPEnrollmentViewController::~PUPEnrollmentViewController() {
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(keyboardShown_);
    center.removeObserver(keyboardHidden_);
}

void PUPEnrollmentViewController::loadView() {
    table_ = std::make_shared<TableView>(TableViewStyle::Grouped);
    auto self = std::static_pointer_cast<PUPEnrollmentViewController>(shared_from_this());
    table_->setDataSource(self);
    table_->setTableDelegate(self);
    setView(table_);
}

void PUPEnrollmentViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Rows are measured exactly (the toolkit has no estimates); headers and footers by their texts.
    table_->rowHeight = TableView::automaticDimension;
    table_->registerCellFactory(kTeacherCell, [] { return std::make_shared<PUPTeacherAndClassCell>(TableViewCellStyle::Default, kTeacherCell); });
    table_->registerCellFactory(kUserCell, [] { return std::make_shared<PUPUserTableViewCell>(TableViewCellStyle::Default, kUserCell); });
    table_->registerCellFactory(kPinEntryCell, [] { return std::make_shared<PUPPinEntryCell>(TableViewCellStyle::Default, kPinEntryCell); });

    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<PUPEnrollmentViewController>(weak.lock()); };
    mAcceptButton = std::make_shared<BarButtonItem>(PUPLocalizedString("Add"), BarButtonItemStyle::Done, [self](BarButtonItem&) {
        if (auto me = self()) me->accept();
    });
    mAcceptButton->setEnabled(false);
    navigationItem().setRightBarButtonItem(mAcceptButton);
    navigationItem().setTitle(PUPLocalizedFormat("Add %@", invitation_ ? invitation_->courseName().value_or("") : ""));
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(PUPLocalizedString("Cancel"), BarButtonItemStyle::Plain,
                                                                          [self](BarButtonItem&) {
                                                                              if (auto me = self()) me->cancel();
                                                                          }));
    auto& center = vorn::NotificationCenter::defaultCenter();
    auto onKeyboard = [self](const vorn::Notification& n) {
        if (auto me = self()) me->makeTableViewScrollableIfNeeded(n);
    };
    keyboardShown_ = center.addObserver(VornKeyboardDidShowNotification, nullptr, onKeyboard);
    keyboardHidden_ = center.addObserver(VornKeyboardDidHideNotification, nullptr, onKeyboard);
}

std::shared_ptr<PUPPinEntryCell> PUPEnrollmentViewController::pinEntryCell() const {
    return table_ ? std::dynamic_pointer_cast<PUPPinEntryCell>(table_->cellForRow(IndexPath{2, 0})) : nullptr;
}

std::shared_ptr<PUPUserTableViewCell> PUPEnrollmentViewController::studentCell() const {
    return table_ ? std::dynamic_pointer_cast<PUPUserTableViewCell>(table_->cellForRow(IndexPath{1, 0})) : nullptr;
}

std::shared_ptr<TableViewCell> PUPEnrollmentViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto self = std::static_pointer_cast<PUPEnrollmentViewController>(shared_from_this());
    switch (indexPath.section) {
    case 0: {
        auto cell = std::static_pointer_cast<PUPTeacherAndClassCell>(table.dequeueReusableCell(kTeacherCell, indexPath));
        cell->setTeacher(mInstructorUser);
        cell->setCourseName(invitation_ ? invitation_->courseName().value_or("") : "");
        return cell;
    }
    case 1: {
        auto cell = std::static_pointer_cast<PUPUserTableViewCell>(table.dequeueReusableCell(kUserCell, indexPath));
        cell->setUser(mStudentUser);
        cell->setDelegate(self);
        cell->setEditingUser(mShouldEditInPlace);
        cell->setPresentingViewController(self);
        return cell;
    }
    default: {
        auto cell = std::static_pointer_cast<PUPPinEntryCell>(table.dequeueReusableCell(kPinEntryCell, indexPath));
        // One action per row, also when the row is given again.
        if (auto previous = pinCellWithAction_.lock(); previous == cell) cell->pinEntryView()->removeAction(pinAction_);
        std::weak_ptr<PUPEnrollmentViewController> weak = self;
        pinAction_ = cell->pinEntryView()->addAction([weak](Control& sender) {
            if (auto me = weak.lock()) me->pinCodeDidChange(sender);
        }, ControlEvent::EditingChanged);
        pinCellWithAction_ = cell;
        return cell;
    }
    }
}

std::string PUPEnrollmentViewController::titleForHeaderInSection(TableView&, int section) {
    return section == 1 ? PUPLocalizedString("MY INFORMATION") : std::string();
}

std::string PUPEnrollmentViewController::titleForFooterInSection(TableView&, int section) {
    return section == 2 ? PUPLocalizedString(kFooter) : std::string();
}

double PUPEnrollmentViewController::heightForHeaderInSection(TableView&, int section) {
    return section == 0 ? kInvisibleHeaderHeight : TableView::automaticDimension;
}

void PUPEnrollmentViewController::willDisplayFooterView(TableView&, View& view, int section) {
    if (section != 2) return;
    for (const auto& subview : view.subviews())
        if (auto label = std::dynamic_pointer_cast<Label>(subview)) label->setTextAlignment(TextAlignment::Center);
}

void PUPEnrollmentViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    auto studentRow = studentCell();
    auto pinRow = pinEntryCell();
    std::function<void()> focus;
    if (mShouldEditInPlace && studentRow && studentRow->textLabel()->text().empty()) {
        // The student row draws its name in its own views and takes no focus of its
        // own, so in this mode no field receives the focus.
        std::weak_ptr<PUPUserTableViewCell> weak = studentRow;
        focus = [weak] {
            if (auto row = weak.lock()) row->becomeFirstResponder();
        };
    } else if (pinRow && pinRow->pinEntryView()->stringValue().size() != PUPPinEntryView::kPinLength) {
        std::weak_ptr<PUPPinEntryCell> weak = pinRow;
        focus = [weak] {
            if (auto row = weak.lock()) row->becomeFirstResponderOfEntry();
        };
    }
    if (focus) qnd_performBlockOnMainRunLoop(std::move(focus));
}

void PUPEnrollmentViewController::updateToolbarItems() {
    if (!mAcceptButton) return;
    mAcceptButton->setEnabled(mStudentUser.isValid() && mPinCode && mPinCode->size() == PUPPinEntryView::kPinLength);
}

void PUPEnrollmentViewController::updateStudentUser(const OVKUser& user) {
    mStudentUser = user;
    updateToolbarItems();
}

void PUPEnrollmentViewController::pinCodeDidChange(Control& sender) {
    auto* pin = dynamic_cast<PUPPinEntryView*>(&sender);
    if (!pin) return;
    mPinCode = pin->stringValue();
    updateToolbarItems();
}

void PUPEnrollmentViewController::accept() {
    auto keep = shared_from_this();
    if (isViewLoaded()) view()->endEditing();
    vorn::Dictionary information = mStudentUser.dictionaryValue();
    auto delegate = delegate_.lock();
    if (delegate && invitation_ && invitation_->courseIdentifier())
        delegate->enrollmentViewControllerDidAcceptInvitation(*this, *invitation_->courseIdentifier(), information, mPinCode.value_or(""));
    dismissViewController(true);
}

void PUPEnrollmentViewController::cancel() {
    auto keep = shared_from_this();
    if (auto pin = pinEntryCell()) pin->resignFirstResponderOfEntry();
    dismissViewController(true);
}

std::optional<IndexPath> PUPEnrollmentViewController::willSelectRow(TableView&, IndexPath indexPath) {
    if (auto pin = pinEntryCell()) {
        if (indexPath.section == 1) pin->resignFirstResponderOfEntry();
        else if (indexPath.section == 2) pin->becomeFirstResponderOfEntry();
    }
    return std::nullopt;
}

void PUPEnrollmentViewController::makeTableViewScrollableIfNeeded(const vorn::Notification& notification) {
    if (!table_) return;
    Rect keyboard;
    if (const auto* d = notification.userInfo.dictionary(VornKeyboardFrameEndUserInfoKey))
        keyboard = Rect(d->real("x").value_or(0), d->real("y").value_or(0), d->real("width").value_or(0), d->real("height").value_or(0));
    Rect table = table_->convertRect(table_->bounds(), nullptr);
    double overlap = 0;
    if (table.intersects(keyboard))
        overlap = std::min(table.maxY(), keyboard.maxY()) - std::max(table.minY(), keyboard.minY());
    double bar = 0;
    if (auto* navigation = navigationController()) bar = navigation->navigationBar().frame().height();
    double visible = table_->frame().height() - overlap - bar;
    table_->setScrollEnabled(table_->contentSize().height > visible);
}

void PUPEnrollmentViewController::userTableViewCellDidEditUser(PUPUserTableViewCell&, const OVKUser& user) { updateStudentUser(user); }

void PUPEnrollmentViewController::userTableViewCellWillPresentEditor(PUPUserTableViewCell&, PUPUserEditorTableViewController& editor) {
    editor.setDelegate(std::static_pointer_cast<PUPEnrollmentViewController>(shared_from_this()));
}

void PUPEnrollmentViewController::userEditorTableViewControllerDidFinishEditingUser(PUPUserEditorTableViewController& editor) {
    OVKUser user = *editor.user();
    updateStudentUser(user);
    if (!table_) return;
    for (auto indexPath : table_->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<PUPUserTableViewCell>(table_->cellForRow(indexPath));
        if (cell && cell->user()->userIdentifier() == user.userIdentifier()) {
            table_->reloadRows({indexPath});
            break;
        }
    }
}
