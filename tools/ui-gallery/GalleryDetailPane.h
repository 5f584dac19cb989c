// A screen of controls: a tinted symbol, a title, wrapped text, a text
// field, a switch and a button, laid out by a vertical stack.
#pragma once

#include "UI/Label.h"
#include "UI/StackView.h"
#include "UI/Switch.h"
#include "UI/TextField.h"
#include "UI/ViewController.h"

class GalleryDetailPane : public vorn::ui::ViewController {
public:
    GalleryDetailPane() { setTitle("Open a Pane"); }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<vorn::ui::StackView> stack_;
    std::shared_ptr<vorn::ui::Label> status_;
};
