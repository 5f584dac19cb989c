// The teacher cell, the user row with its photo sheet and picker, the name
// editors and the name and photo editor, on the manual clock with QTest.
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UUID.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "PUPTeacherAndClassCell.h"
#include "PUPUserEditorTableViewController.h"
#include "PUPUserFullNameEditorView.h"
#include "PUPUserNameEditorView.h"
#include "PUPUserTableViewCell.h"
#include "UI/AlertController.h"
#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/ImagePickerController.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn::ui;

namespace {

vorn::Data imageData(int w, int h, QColor color = Qt::red, const char* format = "png") {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return format == std::string("png") ? Image(image).pngData() : Image(image).jpegData(0.9);
}

OVKUser person(const std::string& id, const std::string& given, const std::string& family) {
    OVKUser u;
    u.setUserIdentifier(id);
    u.setGivenName(given);
    u.setFamilyName(family);
    return u;
}

struct Recorder : PUPUserTableViewCellDelegate {
    std::vector<OVKUser> edits;
    int editorsShown = 0;
    void userTableViewCellDidEditUser(PUPUserTableViewCell&, const OVKUser& user) override { edits.push_back(user); }
    void userTableViewCellWillPresentEditor(PUPUserTableViewCell&, PUPUserEditorTableViewController&) override { ++editorsShown; }
};

class UserRowTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::string root;
    std::shared_ptr<ViewController> host = std::make_shared<ViewController>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Window> window;

    void SetUp() override {
        char pattern[] = "/tmp/user-row-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        setenv("VORN_USER", "student", 1);
        OVKUser::setMeCardProvider([] { return std::optional<vorn::Dictionary>(); });
    }
    void TearDown() override {
        OVKUser::setMeCardProvider(nullptr);
        unsetenv("VORN_USER");
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    std::shared_ptr<PUPUserTableViewCell> shownRow(const OVKUser& user, bool editing) {
        auto cell = std::make_shared<PUPUserTableViewCell>(TableViewCellStyle::Default, "UserCell");
        cell->setDelegate(recorder);
        cell->setUser(user);
        cell->setEditingUser(editing);
        cell->setPresentingViewController(host);
        cell->setFrame(Rect(0, 40, 600, cell->sizeThatFits({600, 0}).height));
        host->view()->addSubview(cell);
        window = ui.show(host);
        cell->layoutIfNeeded();
        return cell;
    }
    void writePicture(const std::string& name, const vorn::Data& data) {
        std::string folder = ImagePickerController::picturesFolder();
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(vorn::writeFileAtomically(folder + "/" + name, data));
    }
    std::shared_ptr<AlertController> photoSheet(PUPUserTableViewCell& cell) {
        cell.didTapUserImage();
        ui.advanceBy(0.5);
        return std::dynamic_pointer_cast<AlertController>(host->presentedViewController());
    }
    static std::vector<std::string> titles(const AlertController& sheet) {
        std::vector<std::string> out;
        for (const auto& a : sheet.actions()) out.push_back(a->title());
        return out;
    }
    void tapAction(AlertController& sheet, const std::string& title) {
        for (const auto& a : sheet.actions())
            if (a->title() == title) sheet.tapAction(*a);
        ui.advanceBy(0.5);  // the sheet goes, then what its action presents comes
        ui.advanceBy(0.5);
    }
};

// MARK: teacher and class cell

TEST_F(UserRowTest, AspectFill_CoversTheFrameCentred) {
    struct Case { Size size; Rect expected; } cases[] = {
        {{300, 200}, Rect(-15, 0, 90, 60)}, {{200, 300}, Rect(0, -15, 60, 90)}, {{60, 60}, Rect(0, 0, 60, 60)}};
    for (const auto& c : cases) {
        EXPECT_EQ(PUPTeacherAndClassCell::aspectFillFrameForViewOfSize(c.size, Rect(0, 0, 60, 60)), c.expected);
        EXPECT_EQ(PUPUserTableViewCell::aspectFillFrameForViewOfSize(c.size, Rect(0, 0, 60, 60)), c.expected);
    }
}

TEST_F(UserRowTest, TeacherCell_PhotoAfterLayoutMonogramWithoutAndNamesBeforeLayout) {
    auto cell = std::make_shared<PUPTeacherAndClassCell>(TableViewCellStyle::Default, "TeacherCell");
    OVKUser teacher;
    teacher.setDisplayName("Ms. Rivera");
    teacher.setUserImageData(imageData(300, 200));
    cell->setTeacher(teacher);  // not laid out: names only
    EXPECT_EQ(cell->teacherNameLabel()->text(), "Ms. Rivera");
    EXPECT_FALSE(cell->avatarViewController()->view()->isHidden());
    EXPECT_FALSE(cell->teacherImageView()->image());
    cell->setFrame(Rect(0, 0, 500, 81));
    cell->layoutIfNeeded();
    cell->setTeacher(teacher);
    ASSERT_TRUE(cell->teacherImageView()->image());
    EXPECT_EQ(cell->teacherImageView()->image()->size(), (Size{60, 60}));
    EXPECT_FALSE(cell->teacherImageView()->isHidden());
    EXPECT_TRUE(cell->avatarViewController()->view()->isHidden());
    teacher.setUserImageData(vorn::Data{'b', 'a', 'd'});  // undecodable: the monogram
    cell->setTeacher(teacher);
    EXPECT_TRUE(cell->teacherImageView()->isHidden());
    EXPECT_FALSE(cell->avatarViewController()->view()->isHidden());
    cell->setCourseName("Biology");
    EXPECT_EQ(cell->classNameLabel()->text(), "Biology");
}

// MARK: user row

TEST_F(UserRowTest, Row_EqualUserChangesNothingAndADifferentOneWhileEditingReportsOnce) {
    auto cell = shownRow(person("s1", "Ada", "Lovelace"), true);
    recorder->edits.clear();
    cell->setUser(*cell->user());
    EXPECT_TRUE(recorder->edits.empty());
    cell->setUser(person("s1", "Grace", "Hopper"));
    ASSERT_EQ(recorder->edits.size(), 1u);
    EXPECT_EQ(recorder->edits[0].displayName(), "Grace Hopper");
}

TEST_F(UserRowTest, Row_DisclosureOnlyWithAPresenterThatIsNotTheEditor) {
    auto cell = shownRow(person("t1", "Ada", "Lovelace"), false);
    EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
    cell->setPresentingViewController({});
    EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::None);
    cell->didTapCell();
    EXPECT_EQ(recorder->editorsShown, 0);
    auto editor = PUPUserEditorTableViewController::make();
    cell->setPresentingViewController(editor);
    EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::None);
    cell->setPresentingViewController(host);
    cell->setEditingUser(true);
    EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::None);
}

TEST_F(UserRowTest, Row_ObservingTeacherIsAnnouncedAndTheStackEndsAtTheIndicator) {
    auto cell = shownRow(person("t1", "Ada", "Lovelace"), false);
    EXPECT_EQ(cell->fullNameLabel()->text(), "Ada Lovelace");
    EXPECT_EQ(cell->accessibilityLabel(), "Ada Lovelace");
    EXPECT_FALSE(cell->isContentStackTrailingToScreenObservation());
    cell->setObserving(true);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->accessibilityLabel(), "Ada Lovelace, viewing your screen");
    EXPECT_FALSE(cell->screenObservationImageView()->isHidden());
    EXPECT_TRUE(cell->isContentStackTrailingToScreenObservation());
    EXPECT_LE(cell->contentStackView()->frame().maxX(), cell->screenObservationImageView()->frame().minX());
    cell->setEditingUser(true);
    EXPECT_FALSE(cell->isAccessibilityElement());
    EXPECT_EQ(cell->accessibilityLabel(), "");
}

TEST_F(UserRowTest, Row_NoCameraNoTakePhoto_ChoosePhotoGivesASquareJpegWithAFreshIdentifier) {
    writePicture("beach.png", imageData(300, 200, Qt::blue));
    auto cell = shownRow(person("s1", "Ada", "Lovelace"), true);
    auto sheet = photoSheet(*cell);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titles(*sheet), (std::vector<std::string>{"Choose Photo"}));  // no camera, no photo yet
    tapAction(*sheet, "Choose Photo");
    auto picker = std::dynamic_pointer_cast<ImagePickerController>(host->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->modalPresentationStyle(), ModalPresentationStyle::Popover);
    recorder->edits.clear();
    ASSERT_TRUE(ui.tap("beach.png"));
    ui.advanceBy(0.5);
    ASSERT_EQ(recorder->edits.size(), 1u);
    const OVKUser& user = recorder->edits[0];
    ASSERT_TRUE(user.userImageData());
    auto decoded = Image::fromData(*user.userImageData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (Size{200, 200}));
    EXPECT_EQ(QColor(decoded->qimage().pixel(100, 100)).blue() > 200, true);
    EXPECT_TRUE(vorn::UUID::fromString(user.imageIdentifier()));
    ASSERT_GE(user.userImageData()->size(), 2u);  // JPEG
    EXPECT_EQ((*user.userImageData())[0], 0xFF);
    EXPECT_EQ((*user.userImageData())[1], 0xD8);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(cell->userImageView()->isHidden());
    EXPECT_TRUE(cell->avatarView()->isHidden());
    ui.snapshot(*window, "picked-photo");
}

TEST_F(UserRowTest, Row_LargePickIsBoundedAndANonImageChangesNothing) {
    writePicture("big.jpg", imageData(3000, 2000, Qt::green, "jpg"));
    writePicture("fake.png", vorn::Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    auto cell = shownRow(person("s1", "Ada", "Lovelace"), true);
    tapAction(*photoSheet(*cell), "Choose Photo");
    auto picker = std::dynamic_pointer_cast<ImagePickerController>(host->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->picturePaths().size(), 2u);
    picker->pickImageAtPath(ImagePickerController::picturesFolder() + "/fake.png");
    ui.advanceBy(0.5);
    EXPECT_TRUE(recorder->edits.empty());
    EXPECT_FALSE(cell->user()->userImageData());
    auto sheet = photoSheet(*cell);
    ASSERT_TRUE(sheet);
    tapAction(*sheet, "Choose Photo");
    picker = std::dynamic_pointer_cast<ImagePickerController>(host->presentedViewController());
    ASSERT_TRUE(picker);
    picker->pickImageAtPath(ImagePickerController::picturesFolder() + "/big.jpg");
    ui.advanceBy(0.5);
    ASSERT_TRUE(cell->user()->userImageData());
    EXPECT_EQ(Image::fromData(*cell->user()->userImageData())->size(), (Size{1024, 1024}));
}

TEST_F(UserRowTest, Row_DeletePhotoClearsDataAndIdentifierAndShowsTheMonogram) {
    OVKUser user = person("s1", "Ada", "Lovelace");
    user.setImageIdentifier("IMG-1");
    user.setUserImageData(imageData(80, 80));
    auto cell = shownRow(user, true);
    EXPECT_FALSE(cell->userImageView()->isHidden());
    auto sheet = photoSheet(*cell);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titles(*sheet), (std::vector<std::string>{"Choose Photo", "Delete Photo"}));
    EXPECT_EQ(sheet->actions().back()->style(), AlertActionStyle::Destructive);
    ui.snapshot(*window, "photo-actions");
    recorder->edits.clear();
    tapAction(*sheet, "Delete Photo");
    ASSERT_EQ(recorder->edits.size(), 1u);
    EXPECT_FALSE(recorder->edits[0].userImageData());
    EXPECT_EQ(recorder->edits[0].imageIdentifier(), "");
    EXPECT_TRUE(cell->userImageView()->isHidden());
    EXPECT_FALSE(cell->avatarView()->isHidden());
}

TEST_F(UserRowTest, Row_PhotoSheetOnlyWhileEditing) {
    auto cell = shownRow(person("s1", "Ada", "Lovelace"), false);
    cell->didTapUserImage();
    ui.advanceBy(0.5);
    EXPECT_FALSE(host->presentedViewController());
}

// MARK: name editors

TEST_F(UserRowTest, NameEditors_ReturnWalksFamilyFirstWithPhoneticFields) {
    auto editor = PUPUserFullNameEditorView::make();
    editor->setShowFamilyNameFirst(true);
    editor->setShowPhoneticName(true);
    ui.advanceBy(0.2);
    editor->setFrame(Rect(20, 20, 400, editor->sizeThatFits({400, 0}).height));
    host->view()->addSubview(editor);
    ui.show(host);
    const auto& arranged = editor->nameEditorsStackView()->arrangedSubviews();
    ASSERT_EQ(arranged.size(), 3u);
    EXPECT_EQ(arranged[0], editor->familyNameEditorView());
    EXPECT_EQ(arranged[1], editor->separatorView());
    EXPECT_EQ(arranged[2], editor->givenNameEditorView());
    auto order = editor->accessibilityElements();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], editor->familyNameEditorView());
    std::vector<TextField*> walk{editor->familyNameEditorView()->nameTextField().get(),
                                 editor->familyNameEditorView()->phoneticNameTextField().get(),
                                 editor->givenNameEditorView()->nameTextField().get(),
                                 editor->givenNameEditorView()->phoneticNameTextField().get()};
    walk[0]->becomeFirstResponder();
    for (std::size_t i = 0; i < walk.size(); ++i) {
        ASSERT_TRUE(walk[i]->isFirstResponder()) << i;
        ui.key(Qt::Key_Return);
    }
    EXPECT_FALSE(Application::shared().firstResponder());
    // Without the phonetic fields Return goes from the family name to the given name.
    editor->setShowPhoneticName(false);
    ui.advanceBy(0.2);
    EXPECT_TRUE(editor->familyNameEditorView()->phoneticNameTextField()->isHidden());
    EXPECT_FALSE(editor->familyNameEditorView()->isEqualTextFieldHeightActive());
    EXPECT_FALSE(editor->separatorView()->isHidden());
    walk[0]->becomeFirstResponder();
    ui.key(Qt::Key_Return);
    EXPECT_TRUE(walk[2]->isFirstResponder());
}

TEST_F(UserRowTest, NameEditors_CompositionReportsNothingUntilCommitted) {
    auto cell = shownRow(person("s1", "", ""), true);
    recorder->edits.clear();
    auto field = cell->userFullNameEditorView()->givenNameEditorView()->nameTextField();
    field->becomeFirstResponder();
    QInputMethodEvent composing("に", {});
    QCoreApplication::sendEvent(field->lineEdit(), &composing);
    ui.settle();
    EXPECT_TRUE(recorder->edits.empty());
    EXPECT_FALSE(cell->hasValidUser());
    QInputMethodEvent commit;
    commit.setCommitString("日");
    QCoreApplication::sendEvent(field->lineEdit(), &commit);
    ui.settle();
    ASSERT_EQ(recorder->edits.size(), 1u);
    EXPECT_EQ(recorder->edits[0].givenName(), "日");
    EXPECT_TRUE(cell->hasValidUser());
}

TEST_F(UserRowTest, NameEditors_SettersLeaveAnEqualFieldAloneAndEmptyClears) {
    auto editor = PUPUserNameEditorView::make();
    editor->setName("Ada");
    editor->nameTextField()->lineEdit()->setCursorPosition(1);
    editor->setName("Ada");
    EXPECT_EQ(editor->nameTextField()->lineEdit()->cursorPosition(), 1);
    EXPECT_FALSE(editor->isEmpty());
    editor->setName("");
    EXPECT_TRUE(editor->isEmpty());
    editor->setPhoneticName("ay-da");
    EXPECT_FALSE(editor->isEmpty());
}

TEST_F(UserRowTest, NameEditors_SeparatorsRecolourWithTheAppearance) {
    auto editor = PUPUserFullNameEditorView::make();
    editor->setShowPhoneticName(true);
    host->view()->addSubview(editor);
    ui.show(host);
    auto inner = editor->givenNameEditorView()->separatorView();
    Color lightOuter = editor->separatorView()->backgroundColor(), lightInner = inner->backgroundColor();
    Application::shared().setUserInterfaceStyle(UserInterfaceStyle::Dark);
    ui.settle();
    EXPECT_NE(editor->separatorView()->backgroundColor(), lightOuter);
    EXPECT_NE(inner->backgroundColor(), lightInner);
    Application::shared().setUserInterfaceStyle(UserInterfaceStyle::Light);
    ui.settle();
    EXPECT_EQ(editor->separatorView()->backgroundColor(), lightOuter);
}

// MARK: name and photo editor

struct EditorResults : PUPUserEditorTableViewControllerDelegate {
    std::vector<OVKUser> results;
    void userEditorTableViewControllerDidFinishEditingUser(PUPUserEditorTableViewController& editor) override {
        results.push_back(*editor.user());
    }
};

class UserEditorTest : public UserRowTest {
protected:
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<PUPUserEditorTableViewController> editor;
    std::shared_ptr<EditorResults> results = std::make_shared<EditorResults>();

    void open(const OVKUser& user) {
        navigation = std::make_shared<NavigationController>(host);
        ui.show(navigation);
        editor = PUPUserEditorTableViewController::make();
        editor->setUser(user);
        editor->setDelegate(results);
        navigation->pushViewController(editor, false);
        ui.advanceBy(0.5);
    }
    void setMeCard() {
        OVKUser::setMeCardProvider([] {
            OVKUser card = person("card", "Ada", "Lovelace");
            card.setDisplayName("Ada Lovelace");
            card.setImageIdentifier("CARD-IMG");
            card.setUserImageData(imageData(40, 40, Qt::green));
            return std::optional<vorn::Dictionary>(card.dictionaryValue());
        });
    }
};

TEST_F(UserEditorTest, WithoutMeCard_OneSectionEditingAndTheBackButtonFollowsTheName) {
    open(person("s1", "A", ""));
    EXPECT_EQ(editor->tableView()->numberOfSections(), 1);
    auto row = editor->userCell();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isEditingUser());
    auto field = row->userFullNameEditorView()->givenNameEditorView()->nameTextField();
    field->becomeFirstResponder();
    ui.key(Qt::Key_Backspace);
    ui.settle();
    EXPECT_TRUE(editor->navigationItem().hidesBackButton());
    ui.type("B");
    EXPECT_FALSE(editor->navigationItem().hidesBackButton());
    ui.snapshot(*navigation->view(), "user-editor");
    navigation->popViewController(false);
    ui.settle();
    ASSERT_EQ(results->results.size(), 1u);
    EXPECT_EQ(results->results[0].givenName(), "B");
    EXPECT_EQ(results->results[0].userSource(), kOVKAdHocConfigurationStudentSourceCustom);
}

TEST_F(UserEditorTest, MeCardSwitch_OnCopiesTheCardOffMakesCustomAndTheGuardFollowsTheSwitch) {
    setMeCard();
    OVKUser student = person("s1", "Sam", "");
    open(student);
    EXPECT_EQ(editor->tableView()->numberOfSections(), 2);
    auto toggle = editor->switchCell();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->textLabel()->text(), "Use Name & Photo from My Card");
    EXPECT_FALSE(toggle->switchControl()->isOn());
    // Empty the name: no way back.
    auto field = editor->userCell()->userFullNameEditorView()->givenNameEditorView()->nameTextField();
    field->becomeFirstResponder();
    for (int i = 0; i < 3; ++i) ui.key(Qt::Key_Backspace);
    ui.settle();
    EXPECT_TRUE(editor->navigationItem().hidesBackButton());
    // The card gives the name: the way back shows at once.
    toggle->switchControl()->setOn(true);
    toggle->switchControl()->sendActions(ControlEvent::ValueChanged);
    ui.settle();
    EXPECT_FALSE(editor->navigationItem().hidesBackButton());
    EXPECT_FALSE(editor->userCell()->isEditingUser());
    EXPECT_EQ(editor->userCell()->user()->displayName(), "Ada Lovelace");
    ui.snapshot(*navigation->view(), "user-editor-mecard");
    navigation->popViewController(false);
    ui.settle();
    ASSERT_EQ(results->results.size(), 1u);
    const OVKUser& result = results->results[0];
    EXPECT_EQ(result.userIdentifier(), "s1");
    EXPECT_EQ(result.givenName(), "Ada");
    EXPECT_EQ(result.imageIdentifier(), "CARD-IMG");
    EXPECT_TRUE(result.userImageData());
    EXPECT_TRUE(result.isMeCardUser());
}

TEST_F(UserEditorTest, CameraCover_NoResultWhileCoveredOneWhenLeft) {
    open(person("s1", "Ada", "Lovelace"));
    auto row = editor->userCell();
    row->setPresentingFullScreen(true);  // as "Take Photo" does
    auto cover = std::make_shared<ViewController>();
    editor->presentViewController(cover, false);
    ui.settle();
    EXPECT_TRUE(results->results.empty());
    row->setPresentingFullScreen(false);  // the camera cancelled
    editor->dismissViewController(false);
    ui.settle();
    navigation->popViewController(false);
    ui.settle();
    EXPECT_EQ(results->results.size(), 1u);
}

}  // namespace
