#include "DVYViewController.h"

#include "UI/View.h"

void DVYViewController::loadView() {
    vorn::ui::ViewController::loadView();
    view()->setAccessibilityIdentifier(name_);
}
