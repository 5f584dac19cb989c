#include "UI/Window.h"

#include "UI/Application.h"
#include "UI/ViewController.h"

#include <QWidget>

namespace vorn::ui {

Window::Window(Rect frame) : View(Rect(0, 0, frame.width(), frame.height()), TopLevel{}) {
    setBackgroundColor(Color::black());
    widget()->setWindowTitle(QString::fromStdString(Application::shared().applicationName()));
    widget()->setFixedSize(frame.toQRect().size());
    Application::shared().registerWindow(this);
}

Window::~Window() {
    if (Application::hasShared()) Application::shared().unregisterWindow(this);
}

void Window::setTitle(const std::string& title) { widget()->setWindowTitle(QString::fromStdString(title)); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_) return;
    auto old = root_;
    if (old && shown_) old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    if (old && shown_) old->endAppearanceTransition();
    root_ = std::move(controller);
    if (!root_) return;
    auto view = root_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (shown_) root_->beginAppearanceTransition(true, false);
    insertSubview(view, 0);
    if (shown_) root_->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
    Application::shared().makeKey(this);
    if (shown_) return;
    shown_ = true;
    if (root_) root_->beginAppearanceTransition(true, false);
    widget()->show();
    layoutIfNeeded();
    if (root_) root_->endAppearanceTransition();
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

std::shared_ptr<ViewController> Window::topViewController() const {
    auto top = root_;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

void Window::layoutSubviews() {
    View::layoutSubviews();
    widget()->setFixedSize(frame().toQRect().size());
}

}  // namespace vorn::ui
