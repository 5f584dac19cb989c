#include "DVYViewController.h"

#include "UI/Color.h"
#include "UI/View.h"

void DVYViewController::loadView() {
    vorn::ui::ViewController::loadView();
    view()->setAccessibilityIdentifier(name_);
    // Screens lie over the wallpaper: nothing of their own behind their content.
    view()->setBackgroundColor(vorn::ui::Color::clear());
}
