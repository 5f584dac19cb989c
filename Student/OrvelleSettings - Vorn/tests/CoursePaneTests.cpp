// The course pane against a scripted daemon: teacher and student rows, the
// three leave-button variants and their footers, the removal requests and
// their errors, photo fetches by image key, and the edited student's save.
#include "Foundation/Error.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject.h"
#include "OrvelleKit/OVKFetchUserImageRequest.h"
#include "OrvelleKit/OVKLeaveControlGroupRequest.h"
#include "OrvelleKit/OVKSetRequestingUnenrollmentFromControlGroupRequest.h"
#include "OrvelleKit/OVKSetUserPropertiesRequest.h"
#include "PUPCourseSettingsViewController.h"
#include "PUPUserTableViewCell.h"
#include "SettingsPaneFixture.h"
#include "UI/AlertController.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"

using namespace settings_test;
using namespace vorn::ui;

namespace {

std::shared_ptr<OVKUser> user(const std::string& id, const std::string& given, const std::string& family,
                              const std::string& imageIdentifier = {}) {
    auto u = std::make_shared<OVKUser>();
    u->setUserIdentifier(id);
    u->setGivenName(given);
    u->setFamilyName(family);
    u->setDisplayName(given + " " + family);
    u->setImageIdentifier(imageIdentifier);
    return u;
}

vorn::Data png(QColor color) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(color);
    return Image(image).pngData();
}

class CoursePaneTest : public SettingsPaneTest {
protected:
    std::shared_ptr<OrvelleSettingsViewController> root;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<Window> window;
    std::shared_ptr<OVKCourse> biology = course("Biology", 1);
    std::optional<Reply> daysReply = Reply{std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>(3), {}};
    std::map<std::string, vorn::Data> photos;  // user identifier -> photo the daemon gives

    void SetUp() override {
        SettingsPaneTest::SetUp();
        type = 2;
        adHoc = vorn::Dictionary{};
        biology->setCourseUser(user("student-1", "Sam", "Park"));
        biology->setInstructorsByIdentifier({{"t1", user("t1", "Ada", "Rivera")}});
        courses = {biology};
        daemon->replies["OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest"] = [this](const vorn::Coding&) {
            return daysReply ? *daysReply : Reply{nullptr, {}, true};
        };
        daemon->replies["OVKFetchUserImageRequest"] = [this](const vorn::Coding& request) {
            auto& fetch = static_cast<const OVKFetchUserImageRequest&>(request);
            auto r = std::make_shared<OVKFetchUserImageResultObject>();
            if (auto it = photos.find(fetch.userIdentifier().value_or("")); it != photos.end()) r->setUserImageData(it->second);
            return Reply{r, {}};
        };
    }
    std::shared_ptr<PUPCourseSettingsViewController> openCourse() {
        root = OrvelleSettingsViewController::make();
        navigation = std::make_shared<NavigationController>(root);
        window = ui.show(navigation);
        ui.advanceBy(0.1);
        EXPECT_TRUE(ui.tap("Biology"));
        ui.advanceBy(0.5);
        return std::dynamic_pointer_cast<PUPCourseSettingsViewController>(navigation->topViewController());
    }
    static std::vector<std::string> rows(PUPCourseSettingsViewController& pane) {
        std::vector<std::string> out;
        for (const auto& s : pane.specifiers()) {
            if (s->isGroup()) out.push_back("[" + s->name() + "|" + s->footerText() + "]");
            else out.push_back(s->name().empty() ? s->identifier() : s->name() + (s->isEnabled() ? "" : " (off)"));
        }
        return out;
    }
    std::shared_ptr<AlertController> alert(ViewController& on) { return std::dynamic_pointer_cast<AlertController>(on.presentedViewController()); }
    void tapAlert(ViewController& on, const std::string& title) {
        auto shown = alert(on);
        ASSERT_TRUE(shown);
        for (const auto& a : shown->actions())
            if (a->title() == title) return shown->tapAction(*a), ui.advanceBy(0.5);
        FAIL() << "no action " << title;
    }
    void reportCourses() {
        courses = {biology};
        daemon->server->postNotification(OVKPupilConfigurationDidChangeNotificationName, {});
        ui.advanceBy(0.1);
    }
    std::shared_ptr<PUPUserTableViewCell> rowCell(PUPCourseSettingsViewController& pane, const std::string& identifier) {
        for (const auto& cell : pane.table()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<PUPUserTableViewCell>(cell); row && row->user()->userIdentifier() == identifier) return row;
        return nullptr;
    }
};

const char* kAskFooter = "Your teacher will receive a notification that you want to leave this class.";
const char* kInternetFooter =
    "An Internet connection is required to display the number of days remaining before this class will be automatically removed.";

TEST_F(CoursePaneTest, Rows_TeacherGroupByCountStudentRowAndRemoveButton) {
    auto pane = openCourse();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->title(), "Biology");
    EXPECT_EQ(rows(*pane), (std::vector<std::string>{"[TEACHER|]", "t1", "[MY INFORMATION|]", "student-1", "[|]", "Remove This Class"}));
    auto student = rowCell(*pane, "student-1");
    ASSERT_TRUE(student);
    EXPECT_EQ(student->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
    ASSERT_TRUE(rowCell(*pane, "t1"));
    EXPECT_EQ(rowCell(*pane, "t1")->accessoryType(), TableViewCellAccessoryType::None);
    ui.snapshot(*window, "course-pane");

    biology->setInstructorsByIdentifier({{"t1", user("t1", "Ada", "Rivera")}, {"t2", user("t2", "Ben", "Okafor")}});
    reportCourses();
    EXPECT_EQ(rows(*pane)[0], "[TEACHERS|]");
    biology->setInstructorsByIdentifier({});
    biology->setType(OVKCourseTypeManaged);
    reportCourses();
    EXPECT_EQ(rows(*pane), (std::vector<std::string>{"[MY INFORMATION|]", "student-1"}));
    EXPECT_EQ(rowCell(*pane, "student-1")->accessoryType(), TableViewCellAccessoryType::None);
}

TEST_F(CoursePaneTest, LeaveButton_VariantsAndDayFooters) {
    struct Case {
        bool ask, requesting;
        std::optional<Reply> days;
        std::vector<std::string> tail;
    } cases[] = {
        {false, true, {}, {"[|]", "Remove This Class"}},
        {true, false, {}, {std::string("[|") + kAskFooter + "]", "Request to Remove This Class"}},
        {true, true, Reply{std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>(3), {}},
         {"[|Class will be removed in 3 days if teacher doesn’t respond.]", "Cancel Request to Remove This Class"}},
        {true, true, Reply{std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>(0), {}},
         {"[|Class will be removed in 1 days if teacher doesn’t respond.]", "Cancel Request to Remove This Class"}},
        {true, true, Reply{std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>(-5), {}},
         {"[|Class will be removed in 1 days if teacher doesn’t respond.]", "Cancel Request to Remove This Class"}},
        {true, true, Reply{nullptr, vorn::Error{vorn::kVornURLErrorDomain, -1009, {}}},
         {std::string("[|") + kInternetFooter + "]", "Cancel Request to Remove This Class"}},
        {true, true, std::nullopt, {"[|]", "Cancel Request to Remove This Class"}},  // before the answer
    };
    for (const auto& c : cases) {
        adHoc = vorn::Dictionary{{kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey, c.ask}};
        biology->setRequestingUnenroll(c.requesting);
        daysReply = c.days;
        auto pane = openCourse();
        ASSERT_TRUE(pane);
        auto all = rows(*pane);
        std::vector<std::string> tail(all.end() - 2, all.end());
        EXPECT_EQ(tail, c.tail) << c.ask << c.requesting;
        if (c.ask && !c.requesting) ui.snapshot(*window, "course-pane-request");
        window.reset();
        navigation.reset();
        root.reset();
        ui.settle();
    }
}

TEST_F(CoursePaneTest, Remove_ConfirmedSendsTheLeaveRequestAndPops) {
    auto pane = openCourse();
    ASSERT_TRUE(ui.tap("Remove This Class"));
    ui.advanceBy(0.5);
    auto confirm = alert(*pane);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->alertTitle(), "Confirm");
    EXPECT_EQ(confirm->message(), "Are you sure you want to remove this class?");
    ui.snapshot(*window, "confirm-remove");
    tapAlert(*pane, "Remove");
    ui.advanceBy(0.5);
    auto leave = daemon->last<OVKLeaveControlGroupRequest>();
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->groupIdentifier()->stringValue(), biology->identifier().stringValue());
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(CoursePaneTest, RequestRemoval_DisablesTheButtonUntilAnswered_NoConnectionAlertsAndEnablesAgain) {
    adHoc = vorn::Dictionary{{kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey, true}};
    std::vector<std::shared_ptr<QNDTaskOperation>> pending;
    daemon->replies["OVKSetRequestingUnenrollmentFromControlGroupRequest"] = [](const vorn::Coding&) { return Reply{nullptr, {}, true}; };
    auto pane = openCourse();
    ASSERT_TRUE(ui.tap("Request to Remove This Class"));
    ui.advanceBy(0.5);
    EXPECT_EQ(alert(*pane)->message(), "Are you sure you want to request to remove this class?");
    tapAlert(*pane, "Request");
    ui.advanceBy(0.1);
    EXPECT_TRUE(pane->isSettingRequestingUnenrollState());
    EXPECT_EQ(rows(*pane).back(), "Request to Remove This Class (off)");
    auto request = daemon->last<OVKSetRequestingUnenrollmentFromControlGroupRequest>();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->requestingUnenroll());
    auto index = pane->indexPathForSpecifier(pane->specifierForID("leaveButton").get());
    ASSERT_TRUE(index);
    EXPECT_FALSE(pane->shouldHighlightRow(*pane->table(), *index));
    // The daemon answers: no connection.
    auto open = daemon->open.back();
    open->endOperationWithError(vorn::Error{vorn::kVornURLErrorDomain, vorn::kVornURLErrorNotConnectedToInternet, {}});
    ui.advanceBy(0.5);
    ASSERT_TRUE(alert(*pane));
    EXPECT_EQ(alert(*pane)->alertTitle(), "Internet Connection Required");
    EXPECT_EQ(alert(*pane)->message(), "An Internet connection is required to request to remove this class.");
    EXPECT_FALSE(pane->isSettingRequestingUnenrollState());
    EXPECT_EQ(rows(*pane).back(), "Request to Remove This Class");
    EXPECT_TRUE(pane->shouldHighlightRow(*pane->table(), *pane->indexPathForSpecifier(pane->specifierForID("leaveButton").get())));
    tapAlert(*pane, "OK");
    // Another error shows the "Error" alert with its description.
    daemon->replies["OVKSetRequestingUnenrollmentFromControlGroupRequest"] = [](const vorn::Coding&) {
        return Reply{nullptr, vorn::Error{"QNDErrorDomain", 2, {{vorn::kLocalizedDescriptionKey, "The request is not valid."}}}};
    };
    pane->requestToLeaveCourse(true);
    ui.advanceBy(0.5);
    ASSERT_TRUE(alert(*pane));
    EXPECT_EQ(alert(*pane)->alertTitle(), "Error");
    EXPECT_EQ(alert(*pane)->message(), "The request is not valid.");
}

TEST_F(CoursePaneTest, Photos_OneFetchPerImageKeyForEveryUserOfTheKey) {
    biology->setInstructorsByIdentifier({{"t1", user("t1", "Ada", "Rivera", "IMG-A")}, {"t2", user("t2", "Ben", "Okafor", "IMG-A")}});
    photos["t1"] = png(Qt::red);
    auto pane = openCourse();
    ui.advanceBy(0.1);
    EXPECT_EQ(daemon->count("OVKFetchUserImageRequest"), 1);
    ASSERT_TRUE(pane->instructorsByIdentifier().at("t1").userImageData());
    ASSERT_TRUE(pane->instructorsByIdentifier().at("t2").userImageData());  // same key, same photo
    EXPECT_TRUE(pane->imageFetchOperationsByImageIdentifier().empty());
    auto t2 = rowCell(*pane, "t2");
    ASSERT_TRUE(t2);
    EXPECT_FALSE(t2->userImageView()->isHidden());

    // A teacher keeps the loaded photo only while its key is the same.
    photos["t1"] = png(Qt::blue);
    biology->setInstructorsByIdentifier({{"t1", user("t1", "Ada", "Rivera", "IMG-B")}, {"t2", user("t2", "Ben", "Okafor", "IMG-A")}});
    reportCourses();
    EXPECT_EQ(daemon->count("OVKFetchUserImageRequest"), 2);
    auto t1 = Image::fromData(*pane->instructorsByIdentifier().at("t1").userImageData());
    ASSERT_TRUE(t1);
    EXPECT_EQ(QColor(t1->qimage().pixel(5, 5)).blue(), 255);
}

TEST_F(CoursePaneTest, Photos_AFetchForAChangedKeyIsDropped) {
    biology->setInstructorsByIdentifier({{"t1", user("t1", "Ada", "Rivera", "IMG-A")}});
    photos["t1"] = png(Qt::red);
    daemon->replies["OVKFetchUserImageRequest"] = [](const vorn::Coding&) { return Reply{nullptr, {}, true}; };
    auto pane = openCourse();
    ASSERT_EQ(daemon->open.size(), 2u);  // the browse and the photo fetch
    auto fetch = daemon->open.back();
    biology->setInstructorsByIdentifier({{"t1", user("t1", "Ada", "Rivera", "IMG-B")}});
    reportCourses();
    auto result = std::make_shared<OVKFetchUserImageResultObject>();
    result->setUserImageData(png(Qt::red));
    fetch->endOperationWithResultObject(result);
    ui.advanceBy(0.1);
    EXPECT_FALSE(pane->instructorsByIdentifier().at("t1").userImageData());
}

TEST_F(CoursePaneTest, EditedStudent_EqualSendsNothingAChangeSendsOneRequest) {
    // The student's photo is known by identifier only (not fetched yet): a name edit must not clear it.
    biology->setCourseUser(user("student-1", "Sam", "Park", "IMG-S"));
    auto pane = openCourse();
    OVKUser same = *pane->student();
    pane->updateForEditedStudent(same);
    ui.advanceBy(0.1);
    EXPECT_EQ(daemon->count("OVKSetUserPropertiesRequest"), 0);
    OVKUser changed = same;
    changed.setGivenName("Samuel");
    changed.setDisplayName("Samuel Park");
    pane->updateForEditedStudent(changed);
    ui.advanceBy(0.1);
    ASSERT_EQ(daemon->count("OVKSetUserPropertiesRequest"), 1);
    auto request = daemon->last<OVKSetUserPropertiesRequest>();
    EXPECT_EQ(request->courseIdentifier()->stringValue(), biology->identifier().stringValue());
    EXPECT_EQ(request->givenName(), "Samuel");
    EXPECT_EQ(request->userIdentifier(), "student-1");
    EXPECT_FALSE(request->isCleared("imageData"));
    EXPECT_EQ(pane->student()->givenName(), "Samuel");
}

TEST_F(CoursePaneTest, CourseGone_PopsWhenOnTopStaysEmptyBelowAnother) {
    auto pane = openCourse();
    courses = {};
    daemon->server->postNotification(OVKPupilConfigurationDidChangeNotificationName, {});
    ui.advanceBy(0.5);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_FALSE(pane->course());
}

}  // namespace
