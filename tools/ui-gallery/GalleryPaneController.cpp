#include "GalleryPaneController.h"

#include "GalleryDetailPane.h"
#include "GalleryKeypadController.h"
#include "GalleryZoomTransition.h"
#include "Settings/SHClassRegistry.h"
#include "UI/AlertController.h"
#include "UI/Label.h"

using namespace vorn::ui;

GalleryPaneController::GalleryPaneController() { setTitle("UI Gallery"); }

void GalleryPaneController::viewDidLoad() {
    SHListController::viewDidLoad();
    if (auto* nav = navigationController())
        nav->setDelegate(std::shared_ptr<NavigationControllerDelegate>(shared_from_this(), this));
}

std::vector<std::shared_ptr<SHSpecifier>> GalleryPaneController::specifiers() {
    if (hasCachedSpecifiers()) return cachedSpecifiers();
    std::weak_ptr<void> self = shared_from_this();
    auto weak = std::weak_ptr<GalleryPaneController>(std::static_pointer_cast<GalleryPaneController>(shared_from_this()));
    auto button = [&](const std::string& name, std::function<void(GalleryPaneController&)> action) {
        auto row = SHSpecifier::preferenceSpecifierNamed(name, self, nullptr, nullptr, "", SHButtonCell, nullptr);
        row->setButtonAction([weak, action](SHSpecifier&) {
            if (auto pane = weak.lock()) action(*pane);
        });
        return row;
    };
    std::vector<std::shared_ptr<SHSpecifier>> rows;
    auto intro = SHSpecifier::emptyGroupSpecifier();
    intro->setProperty(vorn::Value("Every kind of row, presentation and transition the settings host offers."), SHFooterTextGroupKey);
    rows.push_back(intro);
    rows.push_back(SHSpecifier::groupSpecifierWithName("Rows"));
    rows.push_back(SHSpecifier::preferenceSpecifierNamed("Open a Pane", self, nullptr, nullptr, "GalleryDetailPane", SHLinkCell, nullptr));
    rows.push_back(SHSpecifier::preferenceSpecifierNamed(
        "Lock Apps and Device", self, nullptr,
        [weak](SHSpecifier&) { return vorn::Value(weak.lock() ? weak.lock()->choice() : std::string()); }, "GalleryChoicePane",
        SHLinkListCell, nullptr));
    rows.push_back(SHSpecifier::preferenceSpecifierNamed("A Plain Row", self, nullptr, nullptr, "", SHListItemCell, nullptr));
    auto disabled = SHSpecifier::preferenceSpecifierNamed("No Classes", self, nullptr, nullptr, "", SHListItemCell, nullptr);
    disabled->setProperty(vorn::Value(false), SHEnabledKey);
    rows.push_back(disabled);
    auto tapRow = button("Tap Me", [](GalleryPaneController& pane) {
        ++pane.taps_;
        if (auto row = pane.specifierForID("Tap Me")) row->setName("Tapped " + std::to_string(pane.taps_) + "×");
        pane.reloadSpecifierID("Tap Me");
    });
    tapRow->setIdentifier("Tap Me");
    rows.push_back(tapRow);
    auto presentations = SHSpecifier::groupSpecifierWithName("Presentations");
    presentations->setProperty(vorn::Value("GalleryHeaderView"), SHHeaderCellClassGroupKey);
    presentations->setProperty(vorn::Value("The header above is a view made by class name."), SHFooterTextGroupKey);
    rows.push_back(presentations);
    rows.push_back(button("Show Alert", [](GalleryPaneController& p) { p.showAlert(); }));
    rows.push_back(button("Show Action Sheet", [](GalleryPaneController& p) { p.showActionSheet(); }));
    rows.push_back(button("Show Form Sheet", [](GalleryPaneController& p) { p.showFormSheet(); }));
    rows.push_back(button("Custom Transition", [](GalleryPaneController& p) { p.pushWithCustomTransition(); }));
    rows.push_back(button("Passcode Keypad", [](GalleryPaneController& p) { p.showKeypad(); }));
    setCachedSpecifiers(rows);
    return rows;
}

void GalleryPaneController::showAlert() {
    auto alert = AlertController::make("Leave Class?", "You will no longer be able to join this class's sessions.", AlertStyle::Alert);
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
    alert->addAction(AlertAction::make("Leave", AlertActionStyle::Destructive));
    presentViewController(alert, true);
}

void GalleryPaneController::showActionSheet() {
    auto sheet = AlertController::make("Edit Photo", "", AlertStyle::ActionSheet);
    sheet->addAction(AlertAction::make("Take Photo", AlertActionStyle::Default));
    sheet->addAction(AlertAction::make("Choose Photo", AlertActionStyle::Default));
    sheet->addAction(AlertAction::make("Delete Photo", AlertActionStyle::Destructive));
    sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void GalleryPaneController::showFormSheet() {
    auto content = std::make_shared<GalleryDetailPane>();
    content->setTitle("Join Class");
    auto nav = std::make_shared<NavigationController>(content);
    std::weak_ptr<ViewController> weakNav = nav;
    content->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, [weakNav](BarButtonItem&) {
        if (auto n = weakNav.lock()) n->dismissViewController(true);
    }));
    nav->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    presentViewController(nav, true);
}

void GalleryPaneController::pushWithCustomTransition() {
    auto detail = std::make_shared<GalleryDetailPane>();
    detail->setTitle("Zoomed In");
    zoomNext_ = true;
    if (auto* nav = navigationController()) nav->pushViewController(detail, true);
}

void GalleryPaneController::showKeypad() {
    auto keypad = std::make_shared<GalleryKeypadController>();
    keypad->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentViewController(keypad, true);
}

std::shared_ptr<AnimatedTransitioning> GalleryPaneController::animationControllerForOperation(NavigationController&,
                                                                                            NavigationOperation operation,
                                                                                            ViewController&, ViewController&) {
    if (!zoomNext_ || operation != NavigationOperation::Push) return nullptr;
    zoomNext_ = false;
    return std::make_shared<GalleryZoomTransition>();
}

SH_REGISTER_CONTROLLER_CLASS(GalleryPaneController)
