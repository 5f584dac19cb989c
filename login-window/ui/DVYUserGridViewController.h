// The screen on which a student taps a picture to sign in: a set of users as
// avatars with names, centred under a pane header, kept sorted by contact
// name through a collection controller; a tap starts the login flow for
// that user. The class grid and the recent-user grid build on it.
//
//   auto grid = DVYUserGridViewController::make("DVYUserGridView");
//   grid->setHeaderTitle("Biology");
//   grid->setUsers(std::make_shared<const LYUserArray>(students));
//   navigation->pushViewController(grid, true);
//
// The first content change after the controller was empty reloads the grid;
// later ones animate in one batch. The privacy footer stands at the bottom; on
// internal builds a long press on a user opens that user's info pane. Main
// thread only.
#pragma once

#include "DVYAuthenticationController.h"
#include "DVYMajorViewController.h"
#include "DVYPaneHeaderView.h"
#include "DVYPrivacyView.h"
#include "DVYUserGridViewLayout.h"
#include "Foundation/Observable.h"
#include "Lobby/LYUser.h"
#include "Quendle/QNDCollectionController.h"
#include "UI/CollectionView.h"
#include "UI/GestureRecognizer.h"

class DVYUserGridViewCell;

using DVYUserCollectionController = QNDCollectionController<std::shared_ptr<LYUser>>;

// One change the collection controller reported during a content change.
struct QNDCollectionControllerChangeDescriptor {
    DVYUserCollectionController* collectionController = nullptr;
    std::shared_ptr<LYUser> object;
    std::uint64_t oldIndex = 0;
    std::uint64_t changeType = 0;
    std::uint64_t newIndex = 0;
};

// A press held long enough to be recognized selects nothing: the view's taps give way to it.
void DVYIgnoreTapsOfLongPress(vorn::ui::View& view, const std::shared_ptr<vorn::ui::LongPressGestureRecognizer>& press);

class DVYUserGridViewController : public DVYMajorViewController,
                                  public DVYUserCollectionController::Delegate,
                                  public DVYAuthenticationControllerDelegate,
                                  public vorn::ui::CollectionViewDataSource,
                                  public vorn::ui::CollectionViewDelegate {
public:
    static std::shared_ptr<DVYUserGridViewController> make(std::string name = "DVYUserGridView");
    explicit DVYUserGridViewController(std::string name);
    ~DVYUserGridViewController() override;

    const std::shared_ptr<const LYUserArray>& students() const { return students_; }
    void setUsers(std::shared_ptr<const LYUserArray> users);
    const std::string& headerTitle() const { return headerTitle_; }
    void setHeaderTitle(std::string title);
    const std::string& footerButtonTitle() const { return footerButtonTitle_; }
    void setFooterButtonTitle(std::string title);
    const LYUserArray& arrangedObjects() const { return arrangedObjects_; }

    // The login flow's delegate.
    void presentPasscodeViewControllerForUser(const vorn::UMUser& user, std::function<void()> passcodeViewDidAppearAction,
                                              std::function<void()> passcodeCanceledAction, EnteredAction passcodeEnteredAction) override;
    void startProgressAnimation() override;
    void stopProgressAnimation() override;
    std::shared_ptr<DVYUserGridViewCell> progressView() const { return progressView_.lock(); }

    // The corner buttons.
    bool shouldShowBottomLeftVibrantButton() const override { return true; }
    std::optional<std::string> titleForBottomLeftVibrantButton() const override { return footerButtonTitle_; }
    void bottomLeftVibrantButtonTapped() override;
    bool shouldShowBottomRightVibrantButton() const override;
    std::int64_t imageTypeForBottomRightVibrantButton() const override { return 4; }
    std::optional<std::string> titleForBottomRightVibrantButton() const override;
    std::int64_t preferredStatusBarStyle() const;

    // The collection controller's delegate.
    void controllerWillChangeContent(DVYUserCollectionController& controller) override;
    void controllerWillChangeObject(DVYUserCollectionController& controller, const std::shared_ptr<LYUser>& object, std::size_t index,
                                    QNDCollectionChangeType type, std::size_t newIndex) override;
    void controllerDidChangeContent(DVYUserCollectionController& controller) override;

    // The collection view's data source and delegate.
    int numberOfItemsInSection(vorn::ui::CollectionView&, int section) override;
    std::shared_ptr<vorn::ui::CollectionViewCell> cellForItem(vorn::ui::CollectionView& view, vorn::ui::IndexPath indexPath) override;
    void didSelectItem(vorn::ui::CollectionView& view, vorn::ui::IndexPath indexPath) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<vorn::ui::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<DVYUserGridViewLayout>& collectionViewLayout() const { return layout_; }
    const std::shared_ptr<DVYPaneHeaderView>& headerView() const { return header_; }
    const std::shared_ptr<DVYPrivacyView>& privacyView() const { return privacyView_; }
    // On internal builds only: the long press on the collection view.
    const std::shared_ptr<vorn::ui::LongPressGestureRecognizer>& longPressRecognizer() const { return longPress_; }
    DVYUserCollectionController& collectionController() const { return *collectionController_; }
    // How the grid followed its content so far: whole reloads, and the batches with their applied changes.
    int reloadCount() const { return reloads_; }
    const std::vector<std::vector<QNDCollectionControllerChangeDescriptor>>& appliedBatches() const { return batches_; }

protected:
    // A class grid's cell gets its class; a class grid may refuse a user.
    virtual void configureCell(DVYUserGridViewCell&) {}
    virtual bool shouldStartLoginForUser(const LYUser&) { return true; }
    DVYAuthenticationController& authentication() const { return DVYAuthenticationController::sharedController(); }

private:
    void reloadData();
    void handleLongPress(vorn::ui::GestureRecognizer& press);

    std::shared_ptr<DVYUserCollectionController> collectionController_;
    std::optional<std::vector<QNDCollectionControllerChangeDescriptor>> pendingChangeDescriptors_;
    LYUserArray arrangedObjects_;
    bool isFirstUpdate_ = false;
    std::shared_ptr<DVYUserGridViewLayout> layout_;
    std::shared_ptr<vorn::ui::CollectionView> collectionView_;
    std::shared_ptr<DVYPaneHeaderView> header_;
    std::shared_ptr<DVYPrivacyView> privacyView_;
    std::shared_ptr<vorn::ui::LongPressGestureRecognizer> longPress_;
    std::weak_ptr<DVYUserGridViewCell> progressView_;
    std::string headerTitle_;
    std::shared_ptr<const LYUserArray> students_;
    std::shared_ptr<vorn::Observable<LYUserArray>> boundStudents_;
    std::string footerButtonTitle_;
    int reloads_ = 0;
    std::vector<std::vector<QNDCollectionControllerChangeDescriptor>> batches_;
};
