#include "PUPUserEditorTableViewController.h"

#include "Foundation/Assert.h"
#include "OrvelleKit/OVKConstants.h"
#include "PUPLocalizedText.h"
#include "Quendle/QNDQueueFunctions.h"
#include "UI/TextField.h"

using namespace vorn::ui;

namespace {
constexpr const char* kSwitchCell = "SwitchCell";
constexpr const char* kUserCell = "UserCell";
}  // namespace

std::shared_ptr<PUPUserEditorTableViewController> PUPUserEditorTableViewController::make() {
    return std::make_shared<PUPUserEditorTableViewController>();
}

PUPUserEditorTableViewController::PUPUserEditorTableViewController() : mMeCardUser(OVKUser::meCardUser()) {
    if (mMeCardUser) {
        mNumberOfSections = 2;
        mMeCardSwitchCellSection = 0;
        mUserCellSection = 1;
    }
}

PUPUserEditorTableViewController::~PUPUserEditorTableViewController() {
    vorn::NotificationCenter::defaultCenter().removeObserver(textObservation_);
}

void PUPUserEditorTableViewController::setUserObject(std::shared_ptr<OVKUser> user) {
    if (!user || *user == *user_) {
        if (user) user_ = std::move(user);
        mUseMeCardUser = user_->isMeCardUser() && mMeCardUser.has_value();
        return;
    }
    user_ = std::move(user);
    mUseMeCardUser = user_->isMeCardUser() && mMeCardUser.has_value();
    if (mMeCardUser) mMeCardUser->setUserIdentifier(user_->userIdentifier());
    updateTableView();
}

void PUPUserEditorTableViewController::setUser(const OVKUser& user) {
    if (user == *user_) return;
    setUserObject(std::make_shared<OVKUser>(user));
}

void PUPUserEditorTableViewController::loadView() {
    table_ = std::make_shared<TableView>(TableViewStyle::Grouped);
    table_->setDataSource(std::static_pointer_cast<PUPUserEditorTableViewController>(shared_from_this()));
    table_->setTableDelegate(std::static_pointer_cast<PUPUserEditorTableViewController>(shared_from_this()));
    table_->rowHeight = TableView::automaticDimension;
    table_->allowsSelection = false;
    table_->registerCellClass<PUPSwitchTableViewCell>(kSwitchCell);
    table_->registerCellFactory(kUserCell, [] { return std::make_shared<PUPUserTableViewCell>(TableViewCellStyle::Default, kUserCell); });
    setView(table_);
    std::weak_ptr<ViewController> weak = shared_from_this();
    textObservation_ = vorn::NotificationCenter::defaultCenter().addObserver(
        VornTextFieldTextDidChangeNotification, nullptr, [weak](const vorn::Notification&) {
            if (auto self = std::static_pointer_cast<PUPUserEditorTableViewController>(weak.lock())) self->editorTextFieldDidChange();
        });
}

std::shared_ptr<TableViewCell> PUPUserEditorTableViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto self = std::static_pointer_cast<PUPUserEditorTableViewController>(shared_from_this());
    if (indexPath.section == mMeCardSwitchCellSection) {
        auto cell = std::static_pointer_cast<PUPSwitchTableViewCell>(table.dequeueReusableCell(kSwitchCell, indexPath));
        cell->textLabel()->setText(PUPLocalizedString("Use Name & Photo from My Card"));
        cell->switchControl()->setOn(mUseMeCardUser);
        cell->setDelegate(self);
        return cell;
    }
    if (indexPath.section == mUserCellSection) {
        auto cell = std::static_pointer_cast<PUPUserTableViewCell>(table.dequeueReusableCell(kUserCell, indexPath));
        cell->setPresentingViewController(self);
        cell->setUser(*user_);
        cell->setEditingUser(!mUseMeCardUser);
        cell->setShowPhoneticName(showPhoneticName_);
        cell->setShowFamilyNameFirst(showFamilyNameFirst_);
        cell->setDelegate(self);
        return cell;
    }
    VORN_ASSERT(false, "unexpected indexPath: %{public}@",
                "{" + std::to_string(indexPath.section) + ", " + std::to_string(indexPath.row) + "}");
}

std::shared_ptr<PUPUserTableViewCell> PUPUserEditorTableViewController::userCell() const {
    if (!table_) return nullptr;
    return std::dynamic_pointer_cast<PUPUserTableViewCell>(table_->cellForRow(IndexPath{int(mUserCellSection), 0}));
}

std::shared_ptr<PUPSwitchTableViewCell> PUPUserEditorTableViewController::switchCell() const {
    if (!table_ || mMeCardSwitchCellSection == kNotFound) return nullptr;
    return std::dynamic_pointer_cast<PUPSwitchTableViewCell>(table_->cellForRow(IndexPath{int(mMeCardSwitchCellSection), 0}));
}

void PUPUserEditorTableViewController::updateTableView() {
    if (!table_) return;
    table_->beginUpdates();
    if (auto cell = switchCell()) cell->switchControl()->setOn(mUseMeCardUser);
    bool heightsChange = false;
    if (auto cell = userCell()) {
        if (mUseMeCardUser && mMeCardUser) {
            cell->setUser(*mMeCardUser);
        } else {
            // Custom from now on: the row's edits no longer follow the card. A me-card user
            // opened without a card stays as it is until the student edits it.
            if (mMeCardUser || !user_->isMeCardUser() || editedWithoutCard_) {
                user_->setUserSource(kOVKAdHocConfigurationStudentSourceCustom);
                user_->setUseMeCardIfAvailable(false);
            }
            cell->setUser(*user_);
        }
        heightsChange = cell->isEditingUser() == mUseMeCardUser;
        cell->setEditingUser(!mUseMeCardUser);
    }
    // Our table reloads its rows at the end of an update, which would take the text
    // field being typed in away: it runs only when the row's height changes with its mode.
    if (heightsChange) table_->endUpdates();
}

void PUPUserEditorTableViewController::switchCellValueDidChange(PUPSwitchTableViewCell& cell) {
    mUseMeCardUser = cell.switchControl()->isOn();
    updateTableView();
    // The guard follows the switch too: an emptied name and the switch turned on must
    // give the way back, and turned off again must take it away.
    updateBackButton();
}

void PUPUserEditorTableViewController::userTableViewCellDidEditUser(PUPUserTableViewCell&, const OVKUser& user) {
    if (!mMeCardUser) editedWithoutCard_ = true;
    setUser(user);
}

void PUPUserEditorTableViewController::editorTextFieldDidChange() { updateBackButton(); }

void PUPUserEditorTableViewController::updateBackButton() {
    auto cell = userCell();
    bool hide = !mUseMeCardUser && !(cell && cell->hasValidUser());
    if (hide == navigationItem().hidesBackButton()) return;
    std::weak_ptr<ViewController> weak = shared_from_this();
    qnd_performBlockOnMainRunLoop([weak, hide] {
        if (auto self = weak.lock()) self->navigationItem().setHidesBackButton(hide, true);
    });
}

void PUPUserEditorTableViewController::viewWillDisappear(bool animated) {
    auto cell = userCell();
    if (cell && cell->isPresentingFullScreen()) {
        // Merely covered by the camera: the editing goes on.
        ViewController::viewWillDisappear(animated);
        return;
    }
    if (mUseMeCardUser && mMeCardUser) {
        user_->setDisplayName(mMeCardUser->displayName());
        user_->setGivenName(mMeCardUser->givenName());
        user_->setFamilyName(mMeCardUser->familyName());
        user_->setPhoneticGivenName(mMeCardUser->phoneticGivenName());
        user_->setPhoneticFamilyName(mMeCardUser->phoneticFamilyName());
        user_->setUserImageData(mMeCardUser->userImageData());
        user_->setImageIdentifier(mMeCardUser->imageIdentifier());
        user_->setUserSource(mMeCardUser->userSource());
        user_->setUseMeCardIfAvailable(true);
    } else if (!mUseMeCardUser && isViewLoaded()) {
        view()->endEditing();
    }
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->userEditorTableViewControllerDidFinishEditingUser(*this);
    ViewController::viewWillDisappear(animated);
}
