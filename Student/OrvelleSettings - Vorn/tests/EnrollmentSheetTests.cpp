// The enrollment sheet and the root pane's side of an acceptance, against a
// scripted daemon: the student user choice, "Add" by the rule, the focus,
// "Cancel", the accept request and its result, no second sheet.
#include "OrvelleKit/OVKAcceptCourseInvitationRequest.h"
#include "OrvelleKit/OVKConstants.h"
#include "PUPCourseCell.h"
#include "PUPEnrollmentViewController.h"
#include "PUPPinEntryCell.h"
#include "PUPTeacherAndClassCell.h"
#include "SettingsPaneFixture.h"
#include "UI/AlertController.h"
#include "UI/Application.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"

using namespace settings_test;
using namespace vorn::ui;

namespace {

struct AcceptRecorder : PUPEnrollmentViewControllerDelegate {
    int calls = 0;
    vorn::Dictionary information;
    std::string pin;
    void enrollmentViewControllerDidAcceptInvitation(PUPEnrollmentViewController&, const RKMControlGroupIdentifier&,
                                                     const vorn::Dictionary& studentInformation, const std::string& p) override {
        ++calls;
        information = studentInformation;
        pin = p;
    }
};

class EnrollmentSheetTest : public SettingsPaneTest {
protected:
    std::shared_ptr<ViewController> presenter = std::make_shared<ViewController>();
    std::shared_ptr<PUPEnrollmentViewController> sheet;
    std::shared_ptr<AcceptRecorder> recorder = std::make_shared<AcceptRecorder>();
    std::shared_ptr<Window> window;

    void TearDown() override {
        OVKUser::setMeCardProvider(nullptr);
        SettingsPaneTest::TearDown();
    }
    void present(std::optional<vorn::Dictionary> defaults) {
        OVKUser::setMeCardProvider(meCard ? std::function<std::optional<vorn::Dictionary>()>([this] { return meCard; })
                                          : std::function<std::optional<vorn::Dictionary>()>([] { return std::optional<vorn::Dictionary>(); }));
        auto biology = invitation("Biology", 7);
        QImage photo(120, 80, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        biology->setInstructorImageData(Image(photo).pngData());
        sheet = std::make_shared<PUPEnrollmentViewController>(biology, defaults);
        sheet->setDelegate(recorder);
        window = ui.show(presenter);
        auto container = std::make_shared<NavigationController>(sheet);
        container->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        presenter->presentViewController(container, false);
        ui.advanceBy(0.1);
    }
    PUPPinEntryView& pin() { return *sheet->pinEntryCell()->pinEntryView(); }
    void type(const std::string& digits) {
        for (char c : digits) pin().insertText(std::string(1, c));
    }
    std::optional<vorn::Dictionary> meCard;
};

vorn::Dictionary student(const std::string& id, const std::string& name) {
    OVKUser u;
    u.setUserIdentifier(id);
    u.setGivenName(name);
    u.setDisplayName(name);
    return u.dictionaryValue();
}

TEST_F(EnrollmentSheetTest, Add_FollowsAValidStudentAndFourDigits) {
    present(student("s1", "Sam"));
    EXPECT_EQ(sheet->navigationItem().title(), "Add Biology");
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    EXPECT_TRUE(pin().isFirstResponder());  // the PIN row takes the focus
    type("123");
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    type("4");
    EXPECT_TRUE(sheet->acceptButton()->isEnabled());
    pin().deleteBackward();
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    type("4");
    ui.snapshot(*window, "enrollment-sheet-pin");
    sheet->acceptButton()->trigger();
    ui.advanceBy(0.5);
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->pin, "1234");
    EXPECT_EQ(recorder->information.string(kOVKAdHocConfigurationStudentGivenNameKey), "Sam");
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(EnrollmentSheetTest, NoInformationNoCard_EmptyUserEditedInPlaceAndNoFocus) {
    present(std::nullopt);
    EXPECT_TRUE(sheet->shouldEditInPlace());
    auto row = sheet->studentCell();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isEditingUser());
    EXPECT_FALSE(Application::shared().firstResponder());
    type("1234");
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());  // no name yet
    row->userFullNameEditorView()->givenNameEditorView()->nameTextField()->becomeFirstResponder();
    ui.type("Kai");
    EXPECT_TRUE(sheet->acceptButton()->isEnabled());
    ui.snapshot(*window, "enrollment-sheet");
}

TEST_F(EnrollmentSheetTest, MeCardDefault_ShowsTheCardKeepingTheDefaultsIdentifier) {
    OVKUser card;
    card.setGivenName("Ada");
    card.setFamilyName("Lovelace");
    card.setUserIdentifier("card-id");
    meCard = card.dictionaryValue();
    vorn::Dictionary defaults = student("s-default", "Old");
    defaults.set(kOVKUserUseMeCardIfAvailableKey, true);
    present(defaults);
    EXPECT_EQ(sheet->studentUser().givenName(), "Ada");
    EXPECT_EQ(sheet->studentUser().userIdentifier(), "s-default");
    EXPECT_FALSE(sheet->shouldEditInPlace());
}

TEST_F(EnrollmentSheetTest, Cancel_SendsNothingAndTheHeaderOfTheTeacherIsInvisible) {
    present(student("s1", "Sam"));
    EXPECT_DOUBLE_EQ(sheet->heightForHeaderInSection(*sheet->tableView(), 0), 1.0 / 8388608.0);
    EXPECT_EQ(sheet->titleForHeaderInSection(*sheet->tableView(), 1), "MY INFORMATION");
    auto teacher = std::dynamic_pointer_cast<PUPTeacherAndClassCell>(sheet->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(teacher);
    EXPECT_EQ(teacher->classNameLabel()->text(), "Biology");
    EXPECT_EQ(teacher->teacherNameLabel()->text(), "Ms. Rivera");
    type("1234");
    sheet->navigationItem().leftBarButtonItems()[0]->trigger();
    ui.advanceBy(0.5);
    EXPECT_EQ(recorder->calls, 0);
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(EnrollmentSheetTest, RowTaps_SelectNothingAndMoveThePinFocus) {
    present(student("s1", "Sam"));
    EXPECT_FALSE(sheet->willSelectRow(*sheet->tableView(), {1, 0}));
    EXPECT_FALSE(pin().isFirstResponder());
    EXPECT_FALSE(sheet->willSelectRow(*sheet->tableView(), {2, 0}));
    EXPECT_TRUE(pin().isFirstResponder());
}

class RootAcceptTest : public SettingsPaneTest {
protected:
    std::shared_ptr<OrvelleSettingsViewController> pane;
    std::shared_ptr<Window> window;
    std::function<Reply(const vorn::Coding&)> acceptReply = [](const vorn::Coding&) { return Reply{}; };

    void SetUp() override {
        SettingsPaneTest::SetUp();
        type = 2;
        invitations = {invitation("Biology", 7)};
        daemon->replies["OVKAcceptCourseInvitationRequest"] = [this](const vorn::Coding& r) { return acceptReply(r); };
        pane = OrvelleSettingsViewController::make();
        window = ui.show(std::make_shared<NavigationController>(pane));
        ui.advanceBy(0.1);
    }
    std::shared_ptr<PUPEnrollmentViewController> openSheet() {
        if (!ui.tap("Add Biology")) return nullptr;
        ui.advanceBy(0.5);
        auto container = std::dynamic_pointer_cast<NavigationController>(pane->presentedViewController());
        return container ? std::dynamic_pointer_cast<PUPEnrollmentViewController>(container->topViewController()) : nullptr;
    }
    // The teacher refuses the PIN: the browse reports it.
    void postInvitationFailure() {
        daemon->open[0]->postNotification(OVKCourseInvitationDidFailNotificationName,
                                          {{OVKCourseInvitationIdentifierUserInfoKey, invitations[0]->courseIdentifier()->stringValue()},
                                           {OVKCourseInvitationLocalizedReasonUserInfoKey, "The pin code was not correct."}});
    }
    std::int64_t status() {
        for (const auto& cell : pane->table()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<PUPCourseCell>(cell); row && row->textLabel()->text() == "Add Biology") return row->courseStatus();
        return -1;
    }
};

TEST_F(RootAcceptTest, Accept_SendsTheRequestThenWaitsAndOpensNoSecondSheet) {
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(pane->presentedViewController()->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    OVKUser kai;
    kai.setGivenName("Kai");
    sheet->updateStudentUser(kai);
    for (char c : std::string("1234")) sheet->pinEntryCell()->pinEntryView()->insertText(std::string(1, c));
    sheet->accept();
    ui.advanceBy(0.5);
    auto request = daemon->last<OVKAcceptCourseInvitationRequest>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->pin(), "1234");
    EXPECT_EQ(request->courseIdentifier()->stringValue(), invitations[0]->courseIdentifier()->stringValue());
    EXPECT_EQ(request->studentInformation()->string(kOVKAdHocConfigurationStudentGivenNameKey), "Kai");
    EXPECT_EQ(request->description().find("1234"), std::string::npos);
    EXPECT_EQ(status(), PUPCourseCell::InvitationAccepted);
    // A lagging invitation fetch that does not know the acceptance yet changes nothing.
    pane->enrollmentController()->fetchInvitations();
    ui.advanceBy(0.1);
    EXPECT_EQ(status(), PUPCourseCell::InvitationAccepted);
    EXPECT_FALSE(openSheet());
    EXPECT_EQ(daemon->count("OVKAcceptCourseInvitationRequest"), 1);
}

TEST_F(RootAcceptTest, WrongPin_FailedToEnrollAndTheInvitationBack) {
    pane->acceptInvitationWithCourseIdentifier(*invitations[0]->courseIdentifier(), {}, "9999");
    ui.advanceBy(0.5);
    EXPECT_EQ(status(), PUPCourseCell::InvitationAccepted);
    ASSERT_EQ(daemon->open.size(), 1u);  // the browse
    postInvitationFailure();
    ui.advanceBy(0.5);
    auto alert = std::dynamic_pointer_cast<AlertController>(pane->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Failed To Enroll");
    ui.snapshot(*window, "alert-failed-to-enroll");
    alert->tapAction(*alert->actions()[0]);
    ui.advanceBy(0.5);
    EXPECT_EQ(status(), PUPCourseCell::Invitation);
    EXPECT_TRUE(openSheet());
}

TEST_F(RootAcceptTest, FailureWhileTheSheetIsGoing_TheAlertWaitsForIt) {
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    sheet->cancel();  // going away (animated)
    postInvitationFailure();
    ui.advanceBy(1.0);
    auto alert = std::dynamic_pointer_cast<AlertController>(pane->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Failed To Enroll");
}

TEST_F(RootAcceptTest, FailedAcceptance_IsNotShownAndTheRowStaysAnInvitation) {
    acceptReply = [](const vorn::Coding&) { return Reply{nullptr, vorn::Error{"OVKErrorDomain", 12, {}}}; };
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    pane->acceptInvitationWithCourseIdentifier(*invitations[0]->courseIdentifier(), {}, "1234");
    ui.advanceBy(0.5);
    EXPECT_FALSE(std::dynamic_pointer_cast<AlertController>(pane->presentedViewController()));
    EXPECT_EQ(status(), PUPCourseCell::Invitation);
}

}  // namespace
