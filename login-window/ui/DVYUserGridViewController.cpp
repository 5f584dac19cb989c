#include "DVYUserGridViewController.h"

#include "DVYContactCache.h"
#include "DVYMonogrammerSupport.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYRosterhub.h"
#include "DVYSortingSupport.h"
#include "DVYStyle.h"
#include "DVYTemporarySessionSupport.h"
#include "DVYUserGridViewCell.h"
#include "DVYUserInfoViewController.h"
#include "DVYUserLoginPasswordViewController.h"
#include "Lobby/LYPlatformSupport.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

namespace {

vorn::Value contactNameValue(const LYUser& user) {
    return vorn::Dictionary{{"givenName", user.givenName()}, {"familyName", user.familyName()}};
}

}  // namespace

void DVYIgnoreTapsOfLongPress(View& view, const std::shared_ptr<LongPressGestureRecognizer>& press) {
    std::weak_ptr<LongPressGestureRecognizer> weak = press;
    for (const auto& recognizer : view.gestureRecognizers())
        if (auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer))
            tap->setShouldBegin([weak](GestureRecognizer&) {
                auto held = weak.lock();
                return !held || (held->state() != GestureState::Began && held->state() != GestureState::Changed &&
                                 held->state() != GestureState::Ended);
            });
}

std::shared_ptr<DVYUserGridViewController> DVYUserGridViewController::make(std::string name) {
    return std::make_shared<DVYUserGridViewController>(std::move(name));
}

DVYUserGridViewController::DVYUserGridViewController(std::string name)
    : DVYMajorViewController(std::move(name)),
      collectionController_(std::make_shared<DVYUserCollectionController>()),
      pendingChangeDescriptors_(std::vector<QNDCollectionControllerChangeDescriptor>{}),
      layout_(std::make_shared<DVYUserGridViewLayout>()),
      students_(std::make_shared<const LYUserArray>()),
      boundStudents_(std::make_shared<vorn::Observable<LYUserArray>>()) {
    collectionView_ = std::make_shared<CollectionView>(Rect(), layout_);
    collectionView_->setAccessibilityIdentifier("DVYUserGridCollectionView");
    auto byContact = DVYSortingSupport::sharedInstance().sortDescriptorWithKey("contact", 0);
    collectionController_->setSortDescriptors({[byContact](const std::shared_ptr<LYUser>& a, const std::shared_ptr<LYUser>& b) {
        return byContact.compare(contactNameValue(*a), contactNameValue(*b));
    }});
}

DVYUserGridViewController::~DVYUserGridViewController() {
    collectionController_->setDelegate({});
    collectionController_->unbindContent();
}

void DVYUserGridViewController::setUsers(std::shared_ptr<const LYUserArray> users) {
    if (!users) users = std::make_shared<const LYUserArray>();
    if (users == students_) return;
    students_ = std::move(users);
    boundStudents_->set(*students_);
    reloadData();
}

void DVYUserGridViewController::setHeaderTitle(std::string title) {
    headerTitle_ = std::move(title);
    if (header_) header_->setTitle(headerTitle_);
}

void DVYUserGridViewController::setFooterButtonTitle(std::string title) {
    if (title != footerButtonTitle_) footerButtonTitle_ = std::move(title);
}

void DVYUserGridViewController::reloadData() {
    ++reloads_;
    collectionView_->reloadData();
}

void DVYUserGridViewController::viewDidLoad() {
    DVYMajorViewController::viewDidLoad();
    view()->setBackgroundColor(Color::clear());
    auto self = std::dynamic_pointer_cast<DVYUserGridViewController>(shared_from_this());
    collectionView_->setBackgroundColor(Color::clear());
    collectionView_->setDataSource(self);
    collectionView_->setCollectionDelegate(self);
    // Bound after the data source is set: users given before the view loaded reload the grid here.
    collectionController_->setDelegate(self);
    collectionController_->bindContent(boundStudents_);
    collectionView_->registerCellClass<DVYUserGridViewCell>("DVYUserGridViewCell");
    header_ = std::make_shared<DVYPaneHeaderView>();
    header_->setTitle(headerTitle_);
    collectionView_->addSubview(header_);
    if (LYPlatformSupport::isInternalBuild()) {
        std::weak_ptr<DVYUserGridViewController> weak = self;
        longPress_ = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& press) {
            if (auto grid = weak.lock()) grid->handleLongPress(press);
        });
        DVYIgnoreTapsOfLongPress(*collectionView_, longPress_);
        collectionView_->addGestureRecognizer(longPress_);
    }
    view()->addSubview(collectionView_);
    privacyView_ = DVYPrivacyView::defaultPrivacyView();
    view()->addSubview(privacyView_);
}

void DVYUserGridViewController::handleLongPress(GestureRecognizer& press) {
    if (press.state() != GestureState::Ended) return;
    auto indexPath = collectionView_->indexPathForItemAtPoint(press.locationInView(collectionView_.get()));
    auto cell = indexPath ? std::dynamic_pointer_cast<DVYUserGridViewCell>(collectionView_->cellForItem(*indexPath)) : nullptr;
    if (!cell || !cell->userInfo()) {
        DVYLog(DVYLogCategory::UIBehavior).debug("Couldn't find index path for long pressed cell");
        return;
    }
    DVYUserInfoController::sharedController().presentUserInfoForUser(cell->userInfo());
}

void DVYUserGridViewController::viewDidLayoutSubviews() {
    const Rect bounds = view()->bounds();
    const double top = 20, bottom = DVYStyle::sharedStyle().bottomInset();
    collectionView_->setFrame(Rect(0, top, bounds.size.width, std::max(0.0, bounds.size.height - top - bottom)));
    collectionView_->layoutSubviews();
    if (auto attributes = layout_->headerAttributes()) header_->setFrame(attributes->frame);
    privacyView_->setFrame(DVYPrivacyView::bottomCenterFrameForPrivacyView(*privacyView_, *view()));
    DVYMajorViewController::viewDidLayoutSubviews();
}

void DVYUserGridViewController::controllerWillChangeContent(DVYUserCollectionController& controller) {
    isFirstUpdate_ = controller.numberOfArrangedObjects() == 0;
    pendingChangeDescriptors_.emplace();
}

void DVYUserGridViewController::controllerWillChangeObject(DVYUserCollectionController& controller, const std::shared_ptr<LYUser>& object,
                                                           std::size_t index, QNDCollectionChangeType type, std::size_t newIndex) {
    if (!pendingChangeDescriptors_) pendingChangeDescriptors_.emplace();
    pendingChangeDescriptors_->push_back({&controller, object, index, std::uint64_t(type), newIndex});
}

void DVYUserGridViewController::controllerDidChangeContent(DVYUserCollectionController& controller) {
    LYUserArray arranged = controller.arrangedObjects();
    if (isFirstUpdate_) {
        arrangedObjects_ = std::move(arranged);
        pendingChangeDescriptors_.reset();
        reloadData();
        isFirstUpdate_ = false;
        return;
    }
    std::vector<QNDCollectionControllerChangeDescriptor> descriptors = pendingChangeDescriptors_.value_or(
        std::vector<QNDCollectionControllerChangeDescriptor>{});
    pendingChangeDescriptors_.reset();
    std::vector<QNDCollectionControllerChangeDescriptor> applied;
    collectionView_->performBatchUpdates([&] {
        for (const auto& change : descriptors) {
            switch (change.changeType) {
            case QNDCollectionChangeInsert: collectionView_->insertItems({{0, int(change.newIndex)}}); break;
            case QNDCollectionChangeDelete: collectionView_->deleteItems({{0, int(change.oldIndex)}}); break;
            case QNDCollectionChangeMove: collectionView_->moveItem({0, int(change.oldIndex)}, {0, int(change.newIndex)}); break;
            default: continue;  // a change the grid does not know
            }
            applied.push_back(change);
        }
        arrangedObjects_ = std::move(arranged);
    });
    batches_.push_back(std::move(applied));
}

int DVYUserGridViewController::numberOfItemsInSection(CollectionView&, int section) {
    return section == 0 ? int(arrangedObjects_.size()) : 0;
}

std::shared_ptr<CollectionViewCell> DVYUserGridViewController::cellForItem(CollectionView& view, IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<DVYUserGridViewCell>(view.dequeueReusableCell("DVYUserGridViewCell", indexPath));
    if (!cell || indexPath.row < 0 || std::size_t(indexPath.row) >= arrangedObjects_.size()) return cell;
    cell->setAvatarAlpha(1);
    const auto& user = arrangedObjects_[std::size_t(indexPath.row)];
    cell->setUserInfo(user);
    cell->setContact(DVYContactCache::sharedInstance().contactForUser(*user, false));
    configureCell(*cell);
    return cell;
}

void DVYUserGridViewController::didSelectItem(CollectionView& view, IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<DVYUserGridViewCell>(view.cellForItem(indexPath));
    if (!cell || !cell->userInfo()) return;
    if (!shouldStartLoginForUser(*cell->userInfo())) return;
    DVYLog().notice("A user is selected. Switching into password view...");
    progressView_ = cell;
    DVYAuthenticationController& flow = authentication();
    flow.setDelegate(std::dynamic_pointer_cast<DVYUserGridViewController>(shared_from_this()));
    if (auto error = flow.startLoginFlowForUser(*cell->userInfo()))
        DVYLog(DVYLogCategory::Auth).error("Could not start the login of the chosen user: %@", *error);
}

void DVYUserGridViewController::startProgressAnimation() {
    if (auto cell = progressView_.lock()) cell->startProgressAnimation();
}

void DVYUserGridViewController::stopProgressAnimation() {
    if (auto cell = progressView_.lock()) cell->stopProgressAnimation();
}

void DVYUserGridViewController::presentPasscodeViewControllerForUser(const vorn::UMUser& user, std::function<void()> passcodeViewDidAppearAction,
                                                                     std::function<void()> passcodeCanceledAction,
                                                                     EnteredAction passcodeEnteredAction) {
    DVYUserLoginPasswordViewController::presentForPlatformUser(navigationController(), user, std::move(passcodeViewDidAppearAction),
                                                               std::move(passcodeCanceledAction), std::move(passcodeEnteredAction));
}

void DVYUserGridViewController::bottomLeftVibrantButtonTapped() {
    if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
}

bool DVYUserGridViewController::shouldShowBottomRightVibrantButton() const {
    return DVYTemporarySessionSupport::sharedInstance().isTemporarySessionAllowed();
}

std::optional<std::string> DVYUserGridViewController::titleForBottomRightVibrantButton() const { return DVYLocalizedString("GUEST"); }

std::int64_t DVYUserGridViewController::preferredStatusBarStyle() const { return DVYStyle::sharedStyle().statusBarStyle(); }
