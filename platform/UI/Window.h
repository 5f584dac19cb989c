// A top-level window: the view that holds the root controller's view and the
// views of modal presentations above it. Headless (offscreen) or a real X11
// window, as the Application decides.
//
//   auto window = std::make_shared<Window>();          // the screen's bounds
//   window->setRootViewController(root);
//   window->makeKeyAndVisible();
#pragma once

#include "UI/Screen.h"
#include "UI/View.h"

namespace vorn::ui {

class ViewController;

class Window : public View {
public:
    explicit Window(Rect frame = Screen::main().bounds());
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isShown() const { return shown_; }
    void setTitle(const std::string& title);
    // The controller at the top of the presentation chain (or the root).
    std::shared_ptr<ViewController> topViewController() const;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ViewController> root_;
    bool shown_ = false;
};

}  // namespace vorn::ui
