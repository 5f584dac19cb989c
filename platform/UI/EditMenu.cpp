#include "UI/EditMenu.h"

#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/Button.h"
#include "UI/View.h"
#include "UI/Window.h"

namespace vorn::ui {

namespace {
constexpr const char* kTextType = "public.utf8-plain-text";
constexpr double kItemHeight = 36;
}  // namespace

const char* titleForEditAction(EditAction action) {
    switch (action) {
    case EditAction::Cut: return "Cut";
    case EditAction::Copy: return "Copy";
    case EditAction::Paste: return "Paste";
    case EditAction::SelectAll: return "Select All";
    case EditAction::Delete: return "Delete";
    }
    return "";
}

EditMenu& EditMenu::shared() {
    static EditMenu menu;
    return menu;
}

bool EditMenu::isMenuVisible() const { return bar_ && bar_->superview() && !bar_->isHidden(); }

bool EditMenu::showMenu(View& targetView, const Rect& targetRect, bool animated) {
    hideMenu(false);
    View* responder = Application::shared().firstResponder();
    Window* window = targetView.window();
    if (!responder || !window) return false;
    actions_.clear();
    for (EditAction a : {EditAction::Cut, EditAction::Copy, EditAction::Paste, EditAction::SelectAll, EditAction::Delete})
        if (responder->canPerformEditAction(a)) actions_.push_back(a);
    if (actions_.empty()) return false;
    bar_ = std::make_shared<View>();
    bar_->setBackgroundColor(Color(RGBA{0.12, 0.12, 0.13, 0.94}, RGBA{0.3, 0.3, 0.32, 0.94}));
    bar_->setCornerRadius(8);
    bar_->setClipsToBounds(true);
    double x = 0;
    for (EditAction a : actions_) {
        auto item = std::make_shared<Button>(ButtonType::Custom);
        item->setTitle(titleForEditAction(a));
        item->setTitleColor(Color::whiteColor());
        item->setFont(Font(15));
        item->sizeToFit();
        item->setFrame(Rect(x, 0, item->frame().width() + 8, kItemHeight));
        item->addAction([a](Control&) { EditMenu::shared().perform(a); }, ControlEvent::TouchUpInside);
        bar_->addSubview(item);
        x += item->frame().width();
    }
    Rect target = targetView.convertRect(targetRect, nullptr);
    Rect wb = window->bounds();
    double left = std::clamp(target.midX() - x / 2, 8.0, std::max(8.0, wb.width() - x - 8));
    double top = target.minY() - kItemHeight - 8;
    if (top < 8) top = target.maxY() + 8;  // no room above: below the target
    bar_->setFrame(Rect(left, top, x, kItemHeight));
    window->addSubview(bar_);
    if (animated) {
        bar_->setAlpha(0);
        Animator::animate(0.15, [&] { bar_->setAlpha(1); });
    }
    return true;
}

void EditMenu::hideMenu(bool animated) {
    if (!bar_) return;
    auto bar = std::move(bar_);
    actions_.clear();
    if (!animated || !bar->superview()) {
        bar->removeFromSuperview();
        return;
    }
    Animator::animate(0.15, [&] { bar->setAlpha(0); }, [bar](bool) { bar->removeFromSuperview(); });
}

void EditMenu::perform(EditAction action) {
    View* responder = Application::shared().firstResponder();
    bool offered = std::find(actions_.begin(), actions_.end(), action) != actions_.end();
    hideMenu(true);
    if (responder && offered && responder->canPerformEditAction(action)) {
        auto keep = responder->shared_from_this();
        responder->performEditAction(action);
    }
}

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

void Pasteboard::setItems(std::vector<std::pair<std::string, Data>> items) {
    items_ = std::move(items);
    ++changes_;
}

void Pasteboard::setString(const std::string& text) { setItems({{kTextType, Data(text.begin(), text.end())}}); }

std::optional<std::string> Pasteboard::string() const {
    for (auto& [type, data] : items_)
        if (type == kTextType) return std::string(data.begin(), data.end());
    return std::nullopt;
}

}  // namespace vorn::ui
