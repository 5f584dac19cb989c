#include "DVYClassTableViewController.h"

#include "DVYClassTableViewCell.h"
#include "DVYClassUserGridViewController.h"
#include "DVYContactCache.h"
#include "DVYMonogrammerSupport.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYRosterhub.h"
#include "DVYSetupController.h"
#include "DVYSortingSupport.h"
#include "DVYStyle.h"
#include "DVYTemporarySessionSupport.h"
#include "DVYUIStyle.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserInfoViewController.h"
#include "DVYUserLoginPasswordViewController.h"
#include "DVYUserTableViewCell.h"
#include "Lobby/LYPlatformSupport.h"
#include "UI/Animation.h"
#include "UI/Label.h"
#include "UI/NavigationController.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace vorn::ui;

namespace {

// The table, telling its screen of every scroll (for the edge fading).
class DVYClassTableView final : public TableView {
public:
    using TableView::TableView;
    std::function<void()> onScroll;

protected:
    void didScroll() override {
        TableView::didScroll();
        if (onScroll) onScroll();
    }
};

int localizedCompare(const QString& a, const QString& b) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a, b);
}

// The localized standard comparison: case-insensitive, runs of digits by their value.
int localizedStandardCompare(const std::string& left, const std::string& right) {
    const QString a = QString::fromStdString(left), b = QString::fromStdString(right);
    qsizetype i = 0, j = 0;
    auto run = [](const QString& s, qsizetype& k, bool digits) {
        const qsizetype start = k;
        while (k < s.size() && s[k].isDigit() == digits) ++k;
        return s.mid(start, k - start);
    };
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        if (digitA && digitB) {
            QString x = run(a, i, true), y = run(b, j, true);
            while (x.size() > 1 && x[0] == u'0') x.remove(0, 1);
            while (y.size() > 1 && y[0] == u'0') y.remove(0, 1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int r = x.compare(y); r != 0) return r < 0 ? -1 : 1;
        } else {
            QString x = run(a, i, false), y = run(b, j, false);
            if (x.isEmpty() || y.isEmpty()) return digitA ? -1 : 1;
            if (int r = localizedCompare(x, y); r != 0) return r;
        }
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return localizedCompare(a, b);
}

// The classes of a list given once (the all-students pseudo class).
class DVYFixedClasses final : public LYClassProviding {
public:
    explicit DVYFixedClasses(LYClassArray classes) : classes_(std::move(classes)) {}
    LYClassArray classes() const override { return classes_; }

private:
    LYClassArray classes_;
};

DVYClassGroupDictionary fixedGroupDictionary() {
    std::shared_ptr<const LYClassProviding> provider;
    if (DVYSetupController::sharedController().haveStudentsWithNoClasses()) {
        auto all = std::make_shared<const LYClass>(DVYRosterhub::sharedInstance().students(), LYUserArray{}, DVYLocalizedString("ALL_STUDENTS_TITLE"),
                                                   std::to_string(kDVYAllStudentsClassID));
        provider = std::make_shared<DVYFixedClasses>(LYClassArray{all});
    } else {
        // The hub lives for the process.
        provider = std::shared_ptr<const LYClassProviding>(std::shared_ptr<void>(), &DVYRosterhub::sharedInstance());
    }
    return {{DVYLocalizedString("ALL_CLASSES_SECTION_LABEL"), provider}};
}

std::optional<std::int64_t> classIDNumber(const std::string& text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

DVYClassGroupDictionary DVYClassTableViewController::groupDictionaryFromClassGroups(const std::map<std::string, LYClassArray>& groups) {
    DVYClassGroupDictionary out;
    for (const auto& [title, classes] : groups) out[title] = std::make_shared<DVYFixedClasses>(classes);
    return out;
}

std::shared_ptr<DVYClassTableViewController> DVYClassTableViewController::make() { return std::make_shared<DVYClassTableViewController>(); }

DVYClassTableViewController::DVYClassTableViewController() : DVYMajorViewController("DVYClassTableViewController") {
    headerView_ = std::make_shared<DVYPaneHeaderView>();
}

DVYClassTableViewController::~DVYClassTableViewController() {
    for (auto& [title, controller] : collectionControllerDictionary_) {
        controller->setDelegate({});
        controller->unbindContent();
    }
}

const std::shared_ptr<TableView>& DVYClassTableViewController::tableView() {
    if (!tableView_) {
        auto table = std::make_shared<DVYClassTableView>(TableViewStyle::Plain);
        table->setBackgroundColor(Color::clear());
        table->setAccessibilityIdentifier("DVYClassTableView");
        table->registerCellClass<DVYUserTableViewCell>("DVYUserTableViewCell");
        table->registerCellClass<DVYClassTableViewCell>("DVYClassTableViewCell");
        table->rowHeight = DVYStyle::sharedStyle().singleLineCellHeightForTable();
        tableView_ = table;
    }
    return tableView_;
}

void DVYClassTableViewController::setClassProviderWithGroupDictionary(std::optional<DVYClassGroupDictionary> groups) {
    if (!groups || groups->empty()) groups = fixedGroupDictionary();
    for (auto& [title, controller] : collectionControllerDictionary_) controller->setDelegate({});
    collectionControllerDictionary_.clear();
    groupContents_.clear();
    sectionDictionary_ = *groups;
    sectionTitles_.clear();
    auto self = std::dynamic_pointer_cast<DVYClassTableViewController>(weak_from_this().lock());
    for (const auto& [title, provider] : sectionDictionary_) {
        sectionTitles_.push_back(title);
        auto controller = std::make_shared<DVYClassCollectionController>();
        if (self) controller->setDelegate(self);
        auto content = std::make_shared<vorn::Observable<LYClassArray>>(provider ? provider->classes() : LYClassArray{});
        controller->setSortDescriptors({[](const std::shared_ptr<const LYClass>& a, const std::shared_ptr<const LYClass>& b) {
            return localizedStandardCompare(a->className(), b->className());
        }});
        controller->bindContent(content);
        collectionControllerDictionary_[title] = controller;
        groupContents_[title] = content;
    }
    if (tableView_) tableView_->reloadData();
}

void DVYClassTableViewController::setRecentUsers(std::optional<LYUserArray> users) {
    if (!users) {
        recentUsers_.reset();
        return;
    }
    auto byContact = DVYSortingSupport::sharedInstance().sortDescriptorWithKey("contact", 0);
    auto name = [](const LYUser& u) { return vorn::Value(vorn::Dictionary{{"givenName", u.givenName()}, {"familyName", u.familyName()}}); };
    std::stable_sort(users->begin(), users->end(),
                     [&](const auto& a, const auto& b) { return byContact.compare(name(*a), name(*b)) < 0; });
    recentUsers_ = std::move(users);
}

std::optional<LYUserArray> DVYClassTableViewController::computeRecentUsers() const {
    LYUserArray users = DVYSetupController::sharedController().mostRecentLoggedInUsersWithCount(DVYStyle::sharedStyle().numberOfRecentUsersToShow());
    if (users.empty()) return std::nullopt;
    return users;
}

void DVYClassTableViewController::viewDidLoad() {
    DVYMajorViewController::viewDidLoad();
    view()->setBackgroundColor(Color::clear());
    const std::string school = DVYRosterhub::sharedInstance().schoolName();
    headerView_->setTitle(school.empty() ? DVYLocalizedString("SELECT_CLASS_PROMPT") : school);
    std::sort(sectionTitles_.begin(), sectionTitles_.end(),
              [](const std::string& a, const std::string& b) { return localizedCompare(QString::fromStdString(a), QString::fromStdString(b)) < 0; });
    setRecentUsers(computeRecentUsers());
    haveRecentUsersSection_ = recentSectionCount() == 1;

    auto self = std::dynamic_pointer_cast<DVYClassTableViewController>(shared_from_this());
    for (auto& [title, controller] : collectionControllerDictionary_) controller->setDelegate(self);
    auto& table = tableView();
    table->setDataSource(self);
    table->setTableDelegate(self);
    table->setTableHeaderView(headerView_);
    std::weak_ptr<DVYClassTableViewController> weak = self;
    static_cast<DVYClassTableView&>(*table).onScroll = [weak] {
        if (auto screen = weak.lock()) screen->scrollViewDidScroll();
    };
    if (LYPlatformSupport::isInternalBuild()) {
        longPress_ = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& press) {
            if (auto screen = weak.lock()) screen->handleLongPress(press);
        });
        DVYIgnoreTapsOfLongPress(*table, longPress_);
        table->addGestureRecognizer(longPress_);
    }
    privacyView_ = DVYPrivacyView::defaultPrivacyView();
    view()->addSubview(privacyView_);
    view()->addSubview(table);
    table->reloadData();
}

void DVYClassTableViewController::handleLongPress(GestureRecognizer& press) {
    if (press.state() != GestureState::Ended || !tableView_) return;
    auto indexPath = tableView_->indexPathForRowAtPoint(press.locationInView(tableView_.get()));
    if (!indexPath) {
        DVYLog(DVYLogCategory::UIBehavior).debug("Couldn't find index path for long pressed cell");
        return;
    }
    // Only a recent user has a user to show.
    if (indexPath->section != 0 || recentSectionCount() != 1 || std::size_t(indexPath->row) >= recentUsers_->size()) return;
    DVYUserInfoController::sharedController().presentUserInfoForUser((*recentUsers_)[std::size_t(indexPath->row)]);
}

void DVYClassTableViewController::viewWillAppear(bool animated) {
    DVYSetupController::sharedController().updateRecentUsersViewController(std::dynamic_pointer_cast<DVYNavigationViewControllerProtocol>(shared_from_this()));
    DVYMajorViewController::viewWillAppear(animated);
}

void DVYClassTableViewController::viewDidLayoutSubviews() {
    const Rect bounds = view()->bounds();
    const DVYStyle& style = DVYStyle::sharedStyle();
    const double width = std::min(style.fixedWidthForClassTable(), bounds.size.width);
    const double top = 40;
    auto& table = tableView();
    const Size headerSize = headerView_->sizeThatFits({width, 1e6});
    headerView_->setFrame(Rect(0, 0, width, headerSize.height));
    table->setTableHeaderView(headerView_);
    table->setFrame(Rect((bounds.size.width - width) / 2, top, width, std::max(0.0, bounds.size.height - top - style.bottomInset())));
    table->layoutSubviews();
    privacyView_->setFrame(DVYPrivacyView::bottomCenterFrameForPrivacyView(*privacyView_, *view()));
    const double headerY = table->frame().origin.y + headerView_->frame().origin.y - table->contentOffset().y;
    if (headerY >= std::trunc(table->frame().origin.y)) headerView_->setAlpha(1);
    // A row still fading in or out of a section change keeps its fade.
    for (auto& cell : table->visibleCells())
        if (!Animator::isAnimating(*cell)) cell->setAlpha(1);
    updateScrolling();
    DVYMajorViewController::viewDidLayoutSubviews();
}

void DVYClassTableViewController::updateScrolling() {
    if (!tableView_) return;
    tableView_->setScrollEnabled(tableView_->contentSize().height > tableView_->frame().size.height);
}

double DVYClassTableViewController::fadingAlpha(double overlap, double height) {
    // A row or header of no height shows fully rather than dividing by zero.
    if (!(height > 0)) return 1;
    return 1 - 1.4 * overlap / height;
}

void DVYClassTableViewController::scrollViewDidScroll() {
    if (!tableView_) return;
    auto rows = tableView_->indexPathsForVisibleRows();
    if (rows.empty()) return;
    for (auto& cell : tableView_->visibleCells()) cell->setAlpha(1);
    const Rect frame = tableView_->frame();
    const double offset = tableView_->contentOffset().y;
    const double T = std::trunc(frame.origin.y), B = std::trunc(frame.origin.y + frame.size.height);
    const Rect first = tableView_->rectForRow(rows.front()), last = tableView_->rectForRow(rows.back());
    const double h = std::trunc(first.size.height - 1);
    const double firstY = frame.origin.y + first.origin.y - offset, lastY = frame.origin.y + last.origin.y - offset;
    if (auto cell = tableView_->cellForRow(rows.front())) cell->setAlpha(std::clamp(fadingAlpha(T - (firstY - 30), h), 0.0, 1.0));
    if (auto cell = tableView_->cellForRow(rows.back()))
        cell->setAlpha(std::clamp(fadingAlpha(lastY + h + 30 - B, h), 0.0, 1.0));
    const double headerY = frame.origin.y + headerView_->frame().origin.y - offset;
    headerView_->setAlpha(std::clamp(fadingAlpha(T - headerY, headerView_->frame().size.height), 0.0, 1.0));
}

DVYClassCollectionController* DVYClassTableViewController::controllerForSection(int section) const {
    const int index = section - recentSectionCount();
    if (index < 0 || std::size_t(index) >= sectionTitles_.size()) return nullptr;
    auto it = collectionControllerDictionary_.find(sectionTitles_[std::size_t(index)]);
    return it == collectionControllerDictionary_.end() ? nullptr : it->second.get();
}

bool DVYClassTableViewController::sectionHasCells(int section) const {
    if (section == 0 && recentSectionCount() == 1) return true;
    auto* controller = controllerForSection(section);
    return controller && controller->numberOfArrangedObjects() > 0;
}

int DVYClassTableViewController::numberOfSections(TableView&) { return int(sectionTitles_.size()) + recentSectionCount(); }

int DVYClassTableViewController::numberOfRowsInSection(TableView&, int section) {
    if (section == 0 && recentSectionCount() == 1) return int(recentUsers_->size());
    auto* controller = controllerForSection(section);
    return controller ? int(controller->numberOfArrangedObjects()) : 0;
}

std::string DVYClassTableViewController::titleForHeaderInSection(TableView&, int section) {
    if (section == 0 && recentSectionCount() == 1) return DVYLocalizedString("RECENT_USERS_SECTION_LABEL");
    const int index = section - recentSectionCount();
    return index >= 0 && std::size_t(index) < sectionTitles_.size() ? sectionTitles_[std::size_t(index)] : std::string();
}

std::shared_ptr<TableViewCell> DVYClassTableViewController::cellForRow(TableView& table, IndexPath indexPath) {
    const int rows = numberOfRowsInSection(table, indexPath.section);
    const bool last = indexPath.row == rows - 1;
    if (indexPath.section == 0 && recentSectionCount() == 1) {
        auto cell = std::dynamic_pointer_cast<DVYUserTableViewCell>(table.dequeueReusableCell("DVYUserTableViewCell", indexPath));
        if (!cell) cell = std::make_shared<DVYUserTableViewCell>();
        const auto& user = (*recentUsers_)[std::size_t(indexPath.row)];
        cell->setUserInfo(user);
        cell->setContact(DVYContactCache::sharedInstance().contactForUser(*user, false));
        cell->setAlpha(1);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setSeparatorViewHidden(last);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<DVYClassTableViewCell>(table.dequeueReusableCell("DVYClassTableViewCell", indexPath));
    if (!cell) cell = std::make_shared<DVYClassTableViewCell>();
    cell->setAlpha(1);
    if (auto* controller = controllerForSection(indexPath.section)) cell->setClassInfo(controller->arrangedObjectAtIndex(std::size_t(indexPath.row)));
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setSeparatorViewHidden(last);
    return cell;
}

double DVYClassTableViewController::heightForRow(TableView&, IndexPath) { return DVYStyle::sharedStyle().singleLineCellHeightForTable(); }

double DVYClassTableViewController::headerHeight() {
    // The body font's line, at least the 22-point band.
    if (headerHeight_ == 0) headerHeight_ = std::max(22.0, std::ceil(Font::preferredFont(TextStyle::Body).lineHeight()));
    return headerHeight_;
}

double DVYClassTableViewController::heightForHeaderInSection(TableView&, int section) { return sectionHasCells(section) ? headerHeight() : 0; }
double DVYClassTableViewController::heightForFooterInSection(TableView&, int section) { return sectionHasCells(section) ? 10 : 0; }

std::pair<Rect, Rect> DVYClassTableViewController::sectionHeaderFrames(double tableWidth, double height, double labelWidth, bool rightToLeft) {
    const Rect band(15, 0, tableWidth - 30, height);
    const double x = rightToLeft ? band.size.width - 15 - labelWidth : 30;
    return {band, Rect(x, 0, labelWidth, height)};
}

std::shared_ptr<View> DVYClassTableViewController::viewForHeaderInSection(TableView& table, int section) {
    if (!sectionHasCells(section)) return nullptr;
    const DVYStyle& style = DVYStyle::sharedStyle();
    const double height = headerHeight(), width = table.frame().size.width;
    auto container = std::make_shared<View>(Rect(0, 0, width, height));
    container->setBackgroundColor(Color::clear());
    auto label = std::make_shared<Label>(titleForHeaderInSection(table, section));
    label->setTextColor(DVYUIColor(style.overallTextColor()));
    label->setFont(Font::preferredFont(TextStyle::Body));
    label->setTextAlignment(TextAlignment::Left);
    const Size fitted = label->sizeThatFits({width, height});
    auto [bandFrame, labelFrame] = sectionHeaderFrames(width, height, std::min(fitted.width, std::max(0.0, width - 60)), DVYIsRightToLeft());
    auto band = std::make_shared<View>(bandFrame);
    band->setBackgroundColor(DVYUIColor(style.chevronColor()));
    band->setCornerRadius(3);
    label->setFrame(Rect(labelFrame.origin.x, (height - fitted.height) / 2, labelFrame.size.width, fitted.height));
    container->addSubview(band);
    container->addSubview(label);
    return container;
}

std::shared_ptr<View> DVYClassTableViewController::viewForFooterInSection(TableView&, int section) {
    if (!sectionHasCells(section)) return nullptr;
    auto footer = std::make_shared<View>();
    footer->setBackgroundColor(Color::clear());
    return footer;
}

void DVYClassTableViewController::didSelectRow(TableView& table, IndexPath indexPath) {
    if (indexPath.section == 0 && recentSectionCount() == 1) {
        DVYLog().notice("A user is selected from Recent Users section");
        auto cell = std::dynamic_pointer_cast<DVYUserTableViewCell>(table.cellForRow(indexPath));
        progressView_ = cell;
        DVYAuthenticationController& flow = DVYAuthenticationController::sharedController();
        flow.setDelegate(std::dynamic_pointer_cast<DVYClassTableViewController>(shared_from_this()));
        if (auto error = flow.startLoginFlowForUser(*(*recentUsers_)[std::size_t(indexPath.row)]))
            DVYLog(DVYLogCategory::Auth).error("Could not start the login of the chosen user: %@", *error);
        return;
    }
    auto* controller = controllerForSection(indexPath.section);
    if (!controller || std::size_t(indexPath.row) >= controller->numberOfArrangedObjects()) return;
    DVYLog().notice("A class is selected.");
    const auto& cls = controller->arrangedObjectAtIndex(std::size_t(indexPath.row));
    auto grid = DVYClassUserGridViewController::make();
    grid->setUsers(std::make_shared<const LYUserArray>(cls->students()));
    grid->setHeaderTitle(cls->className());
    grid->setClassID(classIDNumber(cls->classID()));
    grid->setEnableEnglishLocaleNaming(true);
    grid->setFooterButtonTitle(DVYSetupController::sharedController().classFooterButtonTitle());
    DVYLog().notice("Switching into class view...");
    if (NavigationController* navigation = navigationController()) navigation->pushViewController(grid, true);
}

void DVYClassTableViewController::willDisplayCell(TableView&, TableViewCell& cell, IndexPath) {
    // Transparent over the wallpaper, with the rows' own separators.
    cell.setBackgroundColor(Color::clear());
    cell.drawsSeparator = false;
}

void DVYClassTableViewController::controllerDidChangeContent(DVYClassCollectionController&) {
    if (tableView_) tableView_->reloadData();
}

void DVYClassTableViewController::reloadRecentUsersIfNeeded() {
    if (!isViewLoaded()) return;
    setRecentUsers(computeRecentUsers());
    auto& table = tableView();
    lastRecentUsersChange_.clear();
    // Each change runs in its own update pair, fading.
    auto change = [&table](void (TableView::*apply)(const std::set<int>&, TableViewRowAnimation)) {
        table->beginUpdates();
        ((*table).*apply)({0}, TableViewRowAnimation::Fade);
        table->endUpdates();
    };
    if (haveRecentUsersSection_) {
        DVYLog().notice("About to update Recent Users Section");
        if (recentSectionCount() == 1) {
            DVYLog().notice("Reload Recent Users Section");
            lastRecentUsersChange_ = "reload";
            change(&TableView::reloadSections);
        } else {
            haveRecentUsersSection_ = false;
            if (!DVYRosterhub::sharedInstance().hasStudents()) {
                DVYLog().notice("Pop view controller");
                lastRecentUsersChange_ = "pop";
                if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
                updateScrolling();
                return;
            }
            DVYLog().notice("Delete Recent Users Section");
            lastRecentUsersChange_ = "delete";
            change(&TableView::deleteSections);
        }
    } else if (recentSectionCount() == 1) {
        DVYLog().notice("About to insert Recent Users Section");
        lastRecentUsersChange_ = "insert";
        change(&TableView::insertSections);
        haveRecentUsersSection_ = true;
    }
    updateScrolling();
}

void DVYClassTableViewController::startProgressAnimation() {
    if (auto cell = progressView_.lock()) cell->startProgressAnimation();
}

void DVYClassTableViewController::stopProgressAnimation() {
    if (auto cell = progressView_.lock()) cell->stopProgressAnimation();
}

void DVYClassTableViewController::presentPasscodeViewControllerForUser(const vorn::UMUser& user, std::function<void()> passcodeViewDidAppearAction,
                                                                       std::function<void()> passcodeCanceledAction,
                                                                       EnteredAction passcodeEnteredAction) {
    DVYUserLoginPasswordViewController::presentForPlatformUser(navigationController(), user, std::move(passcodeViewDidAppearAction),
                                                               std::move(passcodeCanceledAction), std::move(passcodeEnteredAction));
}

std::optional<std::string> DVYClassTableViewController::titleForBottomLeftVibrantButton() const { return DVYLocalizedString("SIGN_IN"); }

void DVYClassTableViewController::bottomLeftVibrantButtonTapped() {
    if (DVYUIUpdateSupport::sharedInstance().presentUserLimitIsReachedAlertIfNeeded()) return;
    if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
}

bool DVYClassTableViewController::shouldShowBottomRightVibrantButton() const {
    return DVYTemporarySessionSupport::sharedInstance().isTemporarySessionAllowed();
}

std::optional<std::string> DVYClassTableViewController::titleForBottomRightVibrantButton() const { return DVYLocalizedString("GUEST"); }

std::int64_t DVYClassTableViewController::preferredStatusBarStyle() const { return DVYStyle::sharedStyle().statusBarStyle(); }
