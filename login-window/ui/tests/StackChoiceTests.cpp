// The view-stack choice: the flow and its stack from the roster and the
// recent users, logout errors consumed only once shown, the recent-user
// filter and order, the assigned-student stack, and the recent-users screens.
#include "../../tests/LoginFlowFakes.h"
#include "DVYClassTableViewController.h"
#include "DVYRecentUserGridViewController.h"
#include "DVYUserLoginPasswordViewController.h"
#include "DVYWindowSetupController.h"
#include "DoorveyGridTestSupport.h"
#include "OrvelleKit/OVKConstants.h"
#include "UI/AlertController.h"

using namespace vorn::ui;

namespace {

// A roster of one student in `classes` classes; without classes the student belongs to none
// (students without classes, as pupild answers for an assigned student and no profile).
vorn::Dictionary roster(int classes, bool withStudent = true) {
    vorn::Array users;
    if (withStudent)
        users.push_back(vorn::Dictionary{{kOVKEDUUserIdentifierKey, "s1"}, {kOVKEDUUserQuorvinIDKey, "ada"}, {kOVKEDUUserNameKey, "Ada Lovelace"},
                                         {kOVKEDUUserGivenNameKey, "Ada"}, {kOVKEDUUserFamilyNameKey, "Lovelace"}});
    vorn::Array groups;
    for (int i = 0; i < classes; ++i)
        groups.push_back(vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, i + 1}, {kOVKEDUGroupNameKey, "Class " + std::to_string(i + 1)},
                                          {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1"}}});
    return vorn::Dictionary{{kOVKEDUUsersKey, users}, {kOVKEDUGroupsKey, groups}, {"LYSchoolNameKey", "Hill School"}};
}

std::shared_ptr<LYUser> deviceUser(const std::string& name, double lastLogin) {
    auto user = LYUser::make();
    user->setUsername(name);
    user->setGivenName(name);
    user->setDisplayName(name);
    user->setLastLoginDate(vorn::Date(lastLogin));
    return user;
}

std::vector<std::string> names(const DVYScreenStack& stack) {
    std::vector<std::string> out;
    for (const auto& screen : stack) out.push_back(screen ? screen->screenName() : "nil");
    return out;
}

// The window's choice, counting how often a stack was built (once per application).
class CountingSetup final : public DVYWindowSetupController {
public:
    int stacksBuilt = 0;
    DVYScreenStack viewControllerStack() override {
        ++stacksBuilt;
        return DVYWindowSetupController::viewControllerStack();
    }
};

class StackChoiceTest : public DoorveyGridScreenTest {
protected:
    CountingSetup setup;
    LYUserArray recent;
    void SetUp() override {
        start(setup);
        DVYSetupController::setRecentUsersSource([this] { return recent; });
    }
    void TearDown() override {
        DVYSetupController::setRecentUsersSource({});
        DoorveyGridScreenTest::TearDown();
    }
    void useRoster(std::optional<int> classes, bool withStudent = true) {
        DVYRosterhub::sharedInstance().setClassConfiguration(classes ? LYClassConfiguration::make(roster(*classes, withStudent)) : nullptr);
    }
};

const std::string kRoot = "DVYQuorvinIDSignInViewController", kTable = "DVYClassTableViewController", kRecentGrid = "DVYRecentUserGridView";

}  // namespace

TEST_F(StackChoiceTest, FlowsAndTheirStacks) {
    struct Case {
        int flow;
        std::optional<int> classes;
        bool withStudent;
        bool recentUsers;
        std::vector<std::string> stack;
    };
    const Case cases[] = {
        {0, std::nullopt, true, false, {kRoot}},
        {0, 0, false, false, {kRoot}},  // no classes and no students: as no configuration
        {1, std::nullopt, true, true, {kRoot, kRecentGrid}},
        {2, 2, true, false, {kRoot, kTable}},
        {3, 3, true, true, {kRoot, kTable}},
        {4, 1, true, false, {kRoot, kTable}},
        {5, 1, true, true, {kRoot, kTable}},
        {6, 0, true, false, {kRoot, kTable}},  // a student in no class
        {7, 0, true, true, {kRoot, kTable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flow " + std::to_string(c.flow));
        useRoster(c.classes, c.withStudent);
        recent = c.recentUsers ? LYUserArray{deviceUser("zed", 10)} : LYUserArray{};
        EXPECT_EQ(setup.viewControllerStackFlow(), c.flow);
        EXPECT_EQ(names(setup.viewControllerStack()), c.stack);
        EXPECT_EQ(setup.haveStudentsWithNoClasses(), c.flow >= 6);
        EXPECT_EQ(setup.classFooterButtonTitle(), c.recentUsers ? "Recents" : "Class Roster");
    }
}

TEST_F(StackChoiceTest, LogoutErrorsAreConsumedOnlyWhenShown) {
    auto managed = deviceUser("mia", 5), plain = deviceUser("noa", 6);
    managed->setHasManagedCredentials(true);
    managed->setErrorCausingLogout(vorn::Dictionary{{vorn::kLocalizedDescriptionKey, "Password changed"}});
    plain->setErrorCausingLogout(vorn::Dictionary{{vorn::kLocalizedDescriptionKey, "Your account was disabled."}});
    recent = {managed, plain};
    // Reading twice loses nothing.
    EXPECT_EQ(names(setup.viewControllerStack()).back(), "DVYUserLoginPasswordViewController");
    EXPECT_EQ(names(setup.viewControllerStack()).back(), "DVYUserLoginPasswordViewController");
    ASSERT_TRUE(setup.alertForPossibleLogoutError());
    EXPECT_EQ(setup.alertForPossibleLogoutError()->message, "Your account was disabled.");

    // The stacked password screen starts its login on a fake flow, not the real services.
    auto services = std::make_shared<dvytest::FakeLoginServices>();
    std::shared_ptr<vorn::DispatchQueue> main(std::shared_ptr<void>(), &vorn::DispatchQueue::main());
    auto flow = std::make_shared<DVYAuthenticationController>(services, main);
    setup.setAuthenticationController(flow.get());
    showStack({setup.rootViewController()});
    DVYUIUpdateSupport::sharedInstance().setViewControllerStackAnimated(false, false);
    ui.advanceBy(0.6);
    auto password = std::dynamic_pointer_cast<DVYUserLoginPasswordViewController>(navigation->NavigationController::topViewController());
    ASSERT_TRUE(password);
    EXPECT_EQ(password->userInfo()->username(), "mia");
    EXPECT_EQ(services->calls, std::vector<std::string>{"fetchAuthMode"}) << "the screen's login runs on the given flow";
    EXPECT_TRUE(std::dynamic_pointer_cast<AlertController>(password->presentedViewController()));
    drawAvatars(*window);
    ui.snapshot(*window, "logout-error-alert");
    EXPECT_FALSE(managed->errorCausingLogout());
    EXPECT_FALSE(plain->errorCausingLogout());

    // Applied again: neither the password screen nor the alert.
    EXPECT_EQ(names(setup.viewControllerStack()), (std::vector<std::string>{kRoot, kRecentGrid}));
    EXPECT_FALSE(setup.alertForPossibleLogoutError());
}

TEST_F(StackChoiceTest, RecentUsersFilterAndOrder) {
    useRoster(2);
    auto auditor = deviceUser("aud", 1);
    auditor->setIsAuditor(true);
    auto ada = deviceUser("ada", 3);
    ada->setGivenName("");
    recent = {auditor, deviceUser("old", 1), ada, deviceUser("new", 9)};
    auto users = setup.recentUsers();
    ASSERT_EQ(users->size(), 3u);
    EXPECT_EQ((*users)[0]->username(), "old");
    EXPECT_EQ((*users)[1]->username(), "ada");
    EXPECT_EQ((*users)[1]->identifier(), "s1");          // the roster's student in its place
    EXPECT_EQ((*users)[1]->givenName(), "Ada");           // an empty device text does not replace it
    EXPECT_TRUE((*users)[1]->lastLoginDate());            // the device's properties copied in
    auto two = setup.mostRecentLoggedInUsersWithCount(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->username(), "new");
    EXPECT_EQ(two[1]->username(), "ada");
    auto all = setup.mostRecentLoggedInUsersWithCount(5);  // as many or more: the service's order
    EXPECT_EQ(all[0]->username(), "old");

    // Only auditors with a configuration: recent users are listed, none shown.
    recent = {auditor};
    EXPECT_TRUE(setup.hasRecentUsers());
    EXPECT_TRUE(setup.recentUsers()->empty());
    useRoster(std::nullopt);
    EXPECT_EQ(setup.recentUsers()->size(), 1u);
}

TEST_F(StackChoiceTest, AssignedStudentStackHoldsNoTableWithStudentsOnly) {
    useRoster(0);  // students without classes
    auto cls = std::make_shared<const LYClass>(LYUserArray{deviceUser("ada", 1)}, LYUserArray{}, "Biology", "7");
    EXPECT_EQ(names(setup.viewControllerStackForAssignedUser(deviceUser("ada", 1), cls)),
              (std::vector<std::string>{kRoot, "DVYClassUserGridView", "DVYAssignedStudentViewController"}));
    useRoster(2);
    EXPECT_EQ(names(setup.viewControllerStackForAssignedUser(deviceUser("ada", 1), nullptr)),
              (std::vector<std::string>{kRoot, kTable, "DVYAssignedStudentViewController"}));
}

TEST_F(StackChoiceTest, ARecentUsersScreenBelowTheTopRefreshesWhenNextShown) {
    useRoster(2);
    recent = {deviceUser("ada", 1)};
    auto grid = DVYRecentUserGridViewController::make();
    grid->update();
    showStack({setup.rootViewController(), grid});
    EXPECT_EQ(setup.flaggedRecentUsersViewControllerCount(), 1u);
    EXPECT_EQ(grid->students()->size(), 1u);
    navigation->NavigationController::pushViewController(std::make_shared<DVYClassTableViewController>(), false);
    ui.advanceBy(0.5);
    recent.push_back(deviceUser("ben", 2));
    setup.updateRecentUsersViewControllersIfNeeded();
    EXPECT_EQ(grid->students()->size(), 1u);  // below the top: not yet
    navigation->NavigationController::popViewController(false);
    ui.advanceBy(0.5);
    EXPECT_EQ(grid->students()->size(), 2u);  // refreshed as it appeared
}

#include "DVYRecentUsersFetcher.h"

// The window's recent users come from asynchronous replies: only the latest
// refresh's reply is kept, an error keeps the last list, and users appearing
// re-apply the stack (flow 0 becomes flow 1).
TEST_F(StackChoiceTest, FetchedRecentUsersReachTheStack) {
    std::vector<DVYRecentUsersFetcher::Reply> pending;
    auto fetcher = DVYRecentUsersFetcher::make([&](DVYRecentUsersFetcher::Reply reply) { pending.push_back(std::move(reply)); });
    fetcher->installAsRecentUsersSource();
    showStack({setup.rootViewController()});
    fetcher->refresh();
    fetcher->refresh();
    ASSERT_EQ(pending.size(), 2u);
    pending[0]({deviceUser("old", 1)}, std::nullopt);  // answered late: a later refresh is under way
    ui.advanceBy(0.6);
    EXPECT_TRUE(fetcher->users().empty());
    EXPECT_EQ(setup.viewControllerStackFlow(), 0);

    pending[1]({deviceUser("zed", 10)}, std::nullopt);
    EXPECT_TRUE(fetcher->users().empty()) << "applied on the main queue, not in the reply";
    ui.advanceBy(0.6);
    ASSERT_EQ(fetcher->users().size(), 1u);
    EXPECT_EQ(setup.viewControllerStackFlow(), 1);
    EXPECT_EQ(navigation->NavigationController::viewControllers().size(), 2u);
    auto grid = std::dynamic_pointer_cast<DVYRecentUserGridViewController>(navigation->NavigationController::topViewController());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 1) << "users given before the grid loaded are shown";
    drawAvatars(*window);
    ui.snapshot(*window, "fetched-recent-users");

    fetcher->refresh();
    pending[2]({}, vorn::Error("LYErrorDomain", 1));
    ui.advanceBy(0.6);
    EXPECT_EQ(fetcher->users().size(), 1u);

    // Once the fetcher is gone the choice sees no users, and a late reply touches nothing.
    fetcher->refresh();
    auto late = pending[3];
    fetcher.reset();
    late({deviceUser("x", 1)}, std::nullopt);
    ui.advanceBy(0.6);
    EXPECT_EQ(setup.viewControllerStackFlow(), 0);
}

// A roster whose students belong to no class (as pupild answers with only an assigned
// student's auxiliary record) reaches the all-students class of the table.
TEST_F(StackChoiceTest, StudentsWithoutClassesFromTheDecoderShowTheAllStudentsClass) {
    useRoster(0);
    ASSERT_EQ(setup.classConfigState(), 3);
    auto stack = setup.viewControllerStack();
    auto table = std::dynamic_pointer_cast<DVYClassTableViewController>(stack.back());
    ASSERT_TRUE(table);
    showStack(stack);
    EXPECT_EQ(table->sectionTitles(), std::vector<std::string>{"All Classes"});
    auto& view = *table->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(view, 0), 1);
    drawAvatars(*window);
    ui.snapshot(*window, "ClassTableViewController-flow6-from-roster");
}

// Roster changes that arrive while a password screen is on top wait for it; once it is
// cancelled the stack is applied once, with the latest roster.
TEST_F(StackChoiceTest, RosterChangesDuringThePasswordScreenApplyOnceAfterIt) {
    useRoster(1);
    showStack(setup.viewControllerStack());
    auto password = DVYUserLoginPasswordViewController::presentInNavigationController(
        *navigation, deviceUser("ada", 1), {}, {}, [](vorn::SecretData, std::shared_ptr<DVYPasscodeVerificationResultResponder>) {});
    ui.advanceBy(0.6);
    ASSERT_EQ(navigation->NavigationController::topViewController(), password);
    const int before = setup.stacksBuilt;
    for (int classes : {2, 3}) {  // as a new roster arrives: the model, then a deferrable stack
        useRoster(classes);
        DVYUIUpdateSupport::sharedInstance().setViewControllerStackAnimated(true, true);
    }
    ui.advanceBy(0.6);
    EXPECT_EQ(setup.stacksBuilt, before) << "held while the password screen shows";
    EXPECT_EQ(navigation->NavigationController::topViewController(), password);

    password->passcodeLockViewCancelButtonPressed(*password->passcodeView()->passcodeView());
    ui.advanceBy(1.0);
    EXPECT_EQ(setup.stacksBuilt, before + 1) << "applied once";
    auto table = std::dynamic_pointer_cast<DVYClassTableViewController>(navigation->NavigationController::topViewController());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRowsInSection(*table->tableView(), 0), 3) << "with the latest roster";
    ui.advanceBy(1.0);
    EXPECT_EQ(setup.stacksBuilt, before + 1);
}

// Flows 3, 5 and 7: recent users the fetcher brings reach the class table's first section,
// and leave it again when the service lists none.
TEST_F(StackChoiceTest, FetchedRecentUsersReachTheClassTablesRecentSection) {
    struct Case {
        int classes, flowWithRecentUsers;
    };
    for (const Case c : {Case{2, 3}, Case{1, 5}, Case{0, 7}}) {
        SCOPED_TRACE("flow " + std::to_string(c.flowWithRecentUsers));
        DVYSetupController::setRecentUsersSource({});
        std::vector<DVYRecentUsersFetcher::Reply> pending;
        auto fetcher = DVYRecentUsersFetcher::make([&](DVYRecentUsersFetcher::Reply reply) { pending.push_back(std::move(reply)); });
        fetcher->installAsRecentUsersSource();
        useRoster(c.classes);
        showStack(setup.viewControllerStack());
        ASSERT_EQ(setup.viewControllerStackFlow(), c.flowWithRecentUsers - 1);

        fetcher->refresh();
        pending.back()({deviceUser("zed", 10), deviceUser("ada", 20)}, std::nullopt);
        ui.advanceBy(0.6);
        EXPECT_EQ(setup.viewControllerStackFlow(), c.flowWithRecentUsers);
        auto table = std::dynamic_pointer_cast<DVYClassTableViewController>(navigation->NavigationController::topViewController());
        ASSERT_TRUE(table);
        auto& view = *table->tableView();
        ASSERT_TRUE(table->haveRecentUsersSection());
        EXPECT_EQ(table->titleForHeaderInSection(view, 0), "Recent Users");
        EXPECT_EQ(table->numberOfRowsInSection(view, 0), 2);
        EXPECT_EQ(table->recentUsers()->front()->username(), "ada") << "sorted by contact name";
        drawAvatars(*window);
        ui.snapshot(*window, "ClassTableViewController-flow" + std::to_string(c.flowWithRecentUsers) + "-fetched");

        fetcher->refresh();
        pending.back()({}, std::nullopt);
        ui.advanceBy(0.6);
        EXPECT_EQ(setup.viewControllerStackFlow(), c.flowWithRecentUsers - 1);
        table = std::dynamic_pointer_cast<DVYClassTableViewController>(navigation->NavigationController::topViewController());
        ASSERT_TRUE(table);
        EXPECT_FALSE(table->haveRecentUsersSection());
        EXPECT_NE(table->titleForHeaderInSection(*table->tableView(), 0), "Recent Users");
    }
}
