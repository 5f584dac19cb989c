// The gallery's principal class: a settings pane with every kind of row
// (link 1, link with value 2, plain 3, button 13, a disabled one), a radio
// group behind a row, a header view made by class name, and buttons that
// show an alert, an action sheet, a form sheet, a custom push transition and
// the passcode keypad.
#pragma once

#include "Settings/SHListController.h"
#include "UI/NavigationController.h"

class GalleryPaneController : public SHListController, public vorn::ui::NavigationControllerDelegate {
public:
    GalleryPaneController();
    std::vector<std::shared_ptr<SHSpecifier>> specifiers() override;
    void viewDidLoad() override;

    const std::string& choice() const { return choice_; }
    void setChoice(const std::string& choice) { choice_ = choice; }

    std::shared_ptr<vorn::ui::AnimatedTransitioning> animationControllerForOperation(vorn::ui::NavigationController&,
                                                                                     vorn::ui::NavigationOperation,
                                                                                     vorn::ui::ViewController&,
                                                                                     vorn::ui::ViewController&) override;

private:
    void showAlert();
    void showActionSheet();
    void showFormSheet();
    void pushWithCustomTransition();
    void showKeypad();
    std::string choice_ = "Ask";
    int taps_ = 0;
    bool zoomNext_ = false;
};
