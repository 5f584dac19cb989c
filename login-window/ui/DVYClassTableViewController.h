// The screen that lists a shared device's classes in sections by class
// group, with an optional first section of recently signed-in users.
// Tapping a class pushes that class's user grid; tapping a recent user
// starts that user's login at once.
//
//   auto table = DVYClassTableViewController::make();
//   table->setClassProviderWithGroupDictionary(hub.classGroupsDictionary());   // before the view loads
//   navigation->pushViewController(table, true);
//   table->update();    // the recent users changed
//
// Group titles sort case-insensitively, classes by the localized standard
// comparison of their names. Rows fade out at the table's edges while it
// scrolls. The privacy footer stands at the bottom; on internal builds a long
// press on a recent user opens that user's info pane. Main thread only.
#pragma once

#include "DVYAuthenticationController.h"
#include "DVYMajorViewController.h"
#include "DVYPaneHeaderView.h"
#include "DVYPrivacyView.h"
#include "DVYSetupController.h"
#include "Foundation/Observable.h"
#include "Lobby/LYClass.h"
#include "Quendle/QNDCollectionController.h"
#include "UI/GestureRecognizer.h"
#include "UI/TableView.h"

#include <map>

class DVYUserTableViewCell;

using DVYClassCollectionController = QNDCollectionController<std::shared_ptr<const LYClass>>;
using DVYClassGroupDictionary = std::map<std::string, std::shared_ptr<const LYClassProviding>>;

// The all-students pseudo class of a roster with students but no classes.
inline constexpr std::int64_t kDVYAllStudentsClassID = -2147483647;

class DVYClassTableViewController : public DVYMajorViewController,
                                    public DVYClassCollectionController::Delegate,
                                    public DVYAuthenticationControllerDelegate,
                                    public vorn::ui::TableViewDataSource,
                                    public vorn::ui::TableViewDelegate,
                                    public DVYRecentUsersViewing {
public:
    static std::shared_ptr<DVYClassTableViewController> make();
    DVYClassTableViewController();
    ~DVYClassTableViewController() override;

    void setClassProviderWithGroupDictionary(std::optional<DVYClassGroupDictionary> groups);
    // The class model's groups (DVYRosterhub::classGroupsDictionary) as class providers.
    static DVYClassGroupDictionary groupDictionaryFromClassGroups(const std::map<std::string, LYClassArray>& groups);
    void update() override { reloadRecentUsersIfNeeded(); }
    bool adoptsRecentUsersViewing() const override { return true; }
    void setRecentUsers(std::optional<LYUserArray> users);
    const std::optional<LYUserArray>& recentUsers() const { return recentUsers_; }
    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    bool haveRecentUsersSection() const { return haveRecentUsersSection_; }
    // What the last recent-users refresh did: "", "reload", "delete", "insert" or "pop".
    const std::string& lastRecentUsersChange() const { return lastRecentUsersChange_; }

    void presentPasscodeViewControllerForUser(const vorn::UMUser& user, std::function<void()> passcodeViewDidAppearAction,
                                              std::function<void()> passcodeCanceledAction, EnteredAction passcodeEnteredAction) override;
    void startProgressAnimation() override;
    void stopProgressAnimation() override;

    bool shouldShowBottomLeftVibrantButton() const override { return true; }
    std::optional<std::string> titleForBottomLeftVibrantButton() const override;
    void bottomLeftVibrantButtonTapped() override;
    bool shouldShowBottomRightVibrantButton() const override;
    std::int64_t imageTypeForBottomRightVibrantButton() const override { return 4; }
    std::optional<std::string> titleForBottomRightVibrantButton() const override;
    std::int64_t preferredStatusBarStyle() const;

    // Table data source and delegate.
    int numberOfSections(vorn::ui::TableView&) override;
    int numberOfRowsInSection(vorn::ui::TableView&, int section) override;
    std::string titleForHeaderInSection(vorn::ui::TableView&, int section) override;
    std::shared_ptr<vorn::ui::TableViewCell> cellForRow(vorn::ui::TableView& table, vorn::ui::IndexPath indexPath) override;
    double heightForRow(vorn::ui::TableView&, vorn::ui::IndexPath) override;
    double heightForHeaderInSection(vorn::ui::TableView&, int section) override;
    double heightForFooterInSection(vorn::ui::TableView&, int section) override;
    std::shared_ptr<vorn::ui::View> viewForHeaderInSection(vorn::ui::TableView& table, int section) override;
    std::shared_ptr<vorn::ui::View> viewForFooterInSection(vorn::ui::TableView&, int section) override;
    void didSelectRow(vorn::ui::TableView& table, vorn::ui::IndexPath indexPath) override;
    void willDisplayCell(vorn::ui::TableView&, vorn::ui::TableViewCell& cell, vorn::ui::IndexPath) override;

    void controllerDidChangeContent(DVYClassCollectionController&) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<vorn::ui::TableView>& tableView();
    const std::shared_ptr<DVYPaneHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<DVYPrivacyView>& privacyView() const { return privacyView_; }
    // On internal builds only: the long press on the table.
    const std::shared_ptr<vorn::ui::LongPressGestureRecognizer>& longPressRecognizer() const { return longPress_; }
    // The section header's band and label frames for a table width.
    static std::pair<vorn::ui::Rect, vorn::ui::Rect> sectionHeaderFrames(double tableWidth, double headerHeight, double labelWidth,
                                                                         bool rightToLeft);
    // 1 − 1.4 × overlap / height; 1 for a height of 0 or less.
    static double fadingAlpha(double overlap, double height);
    void scrollViewDidScroll();

private:
    bool sectionHasCells(int section) const;
    int recentSectionCount() const { return recentUsers_ && !recentUsers_->empty() ? 1 : 0; }
    DVYClassCollectionController* controllerForSection(int section) const;
    std::optional<LYUserArray> computeRecentUsers() const;
    void reloadRecentUsersIfNeeded();
    void handleLongPress(vorn::ui::GestureRecognizer& press);
    void updateScrolling();
    double headerHeight();

    bool haveRecentUsersSection_ = false;
    std::shared_ptr<vorn::ui::TableView> tableView_;
    DVYClassGroupDictionary sectionDictionary_;
    std::vector<std::string> sectionTitles_;
    std::optional<LYUserArray> recentUsers_;
    std::shared_ptr<DVYPaneHeaderView> headerView_;
    std::shared_ptr<DVYPrivacyView> privacyView_;
    std::shared_ptr<vorn::ui::LongPressGestureRecognizer> longPress_;
    std::map<std::string, std::shared_ptr<DVYClassCollectionController>> collectionControllerDictionary_;
    std::map<std::string, std::shared_ptr<vorn::Observable<LYClassArray>>> groupContents_;
    std::weak_ptr<DVYUserTableViewCell> progressView_;
    double headerHeight_ = 0;
    std::string lastRecentUsersChange_;
};
