#include "UI/AlertController.h"

#include "UI/Button.h"
#include "UI/GestureRecognizer.h"
#include "UI/Label.h"
#include "UI/Screen.h"
#include "UI/TextField.h"

#include <QPainter>

namespace vorn::ui {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kSheetWidth = 400;
constexpr double kButtonHeight = 44;

// The card's buttons with hairlines between them.
class AlertCard : public View {
public:
    using View::View;
    std::vector<double> separators;  // y positions of full-width lines
    std::vector<std::pair<double, double>> verticals;  // x, from y
    void draw(QPainter& painter) override {
        QColor c = Color::separator().toQColor(traitCollection());
        for (double y : separators) painter.fillRect(QRectF(0, y, bounds().width(), 0.5), c);
        for (auto [x, y] : verticals) painter.fillRect(QRectF(x, y, 0.5, bounds().height() - y), c);
    }
};
}  // namespace

std::shared_ptr<AlertAction> AlertAction::make(std::string title, AlertActionStyle style, std::function<void()> handler) {
    return std::make_shared<AlertAction>(std::move(title), style, [handler = std::move(handler)](AlertAction&) {
        if (handler) handler();
    });
}

AlertAction::AlertAction(std::string title, AlertActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

void AlertAction::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (onChange) onChange();
}

std::shared_ptr<AlertController> AlertController::make(std::string title, std::string message, AlertStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::string title, std::string message, AlertStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void AlertController::setAlertTitle(const std::string& title) {
    title_ = title;
    rebuild();
}

void AlertController::setMessage(const std::string& message) {
    message_ = message;
    rebuild();
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    action->onChange = [weak] {
        if (auto self = std::static_pointer_cast<AlertController>(weak.lock())) self->rebuild();
    };
    actions_.push_back(std::move(action));
    rebuild();
}

void AlertController::addTextField(std::function<void(TextField&)> configure) {
    if (style_ != AlertStyle::Alert) return;
    auto field = std::make_shared<TextField>(Rect(0, 0, kAlertWidth - 32, 30));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setFont(Font(13));
    if (configure) configure(*field);
    fields_.push_back(field);
    rebuild();
}

void AlertController::tapAction(const AlertAction& action) {
    if (tapped_ || !action.isEnabled()) return;
    tapped_ = true;
    std::shared_ptr<AlertAction> keep;
    for (auto& a : actions_)
        if (a.get() == &action) keep = a;
    if (!keep) return;
    auto self = shared_from_this();
    dismissViewController(true, [keep, self] { keep->run(); });
}

void AlertController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::dimming());
    card_ = std::make_shared<AlertCard>();
    card_->setBackgroundColor(Color(RGBA{0.97, 0.97, 0.97, 1}, RGBA{0.17, 0.17, 0.18, 1}));
    card_->setCornerRadius(14);
    card_->setClipsToBounds(true);
    v->addSubview(card_);
    if (style_ == AlertStyle::ActionSheet) {
        // A tap outside the sheet is its cancel action, when it has one.
        std::weak_ptr<ViewController> weak = weak_from_this();
        v->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
            auto self = std::static_pointer_cast<AlertController>(weak.lock());
            if (!self) return;
            Point p = g.locationInView(self->view().get());
            if (self->card_->frame().contains(p)) return;
            for (auto& a : self->actions_)
                if (a->style() == AlertActionStyle::Cancel) self->tapAction(*a);
        }));
    }
    setView(v);
    rebuild();
}

void AlertController::rebuild() {
    if (!card_) return;
    auto* card = static_cast<AlertCard*>(card_.get());
    for (auto& sub : std::vector(card_->subviews())) sub->removeFromSuperview();
    card->separators.clear();
    card->verticals.clear();
    bool sheet = style_ == AlertStyle::ActionSheet;
    double width = sheet ? kSheetWidth : kAlertWidth;
    double y = 20;
    auto addText = [&](const std::string& text, const Font& font, std::optional<Color> color) {
        if (text.empty()) return;
        auto label = std::make_shared<Label>(text);
        label->setFont(font);
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setTextColor(color);
        Size s = label->sizeThatFits({width - 32, 1e6});
        label->setFrame(Rect(16, y, width - 32, s.height));
        card_->addSubview(label);
        y += s.height + 4;
    };
    addText(title_, sheet ? Font(13, FontWeight::Semibold) : Font(17, FontWeight::Semibold),
            sheet ? std::optional<Color>(Color::secondaryLabel()) : std::nullopt);
    addText(message_, Font(13), sheet ? std::optional<Color>(Color::secondaryLabel()) : std::nullopt);
    for (auto& field : fields_) {
        y += 6;
        field->setFrame(Rect(16, y, width - 32, 30));
        card_->addSubview(field);
        y += 30;
    }
    y += (title_.empty() && message_.empty() && fields_.empty()) ? -20 : 16;
    std::vector<std::shared_ptr<AlertAction>> ordered;
    std::shared_ptr<AlertAction> cancel;
    for (auto& a : actions_) {
        if (a->style() == AlertActionStyle::Cancel && !cancel) cancel = a;
        else ordered.push_back(a);
    }
    // An alert of two actions shows them side by side, cancel on the left.
    bool sideBySide = !sheet && actions_.size() == 2;
    if (cancel) {
        if (sideBySide || !sheet) ordered.insert(sideBySide ? ordered.begin() : ordered.end(), cancel);
        else ordered.push_back(cancel);
    }
    auto makeButton = [&](const std::shared_ptr<AlertAction>& action, Rect frame) {
        auto button = std::make_shared<Button>(ButtonType::System, frame);
        button->setTitle(action->title());
        bool bold = action->style() == AlertActionStyle::Cancel || action == preferred_;
        button->setFont(Font(17, bold ? FontWeight::Semibold : FontWeight::Regular));
        if (action->style() == AlertActionStyle::Destructive) button->setTitleColor(Color::systemRed());
        button->setEnabled(action->isEnabled());
        std::weak_ptr<AlertAction> weakAction = action;
        std::weak_ptr<ViewController> weak = weak_from_this();
        button->addAction([weak, weakAction](Control&) {
            auto self = std::static_pointer_cast<AlertController>(weak.lock());
            auto a = weakAction.lock();
            if (self && a) self->tapAction(*a);
        }, ControlEvent::PrimaryActionTriggered);
        card_->addSubview(button);
    };
    if (sideBySide) {
        card->separators.push_back(y);
        card->verticals.emplace_back(width / 2, y);
        makeButton(ordered[0], Rect(0, y, width / 2, kButtonHeight));
        makeButton(ordered[1], Rect(width / 2, y, width / 2, kButtonHeight));
        y += kButtonHeight;
    } else {
        for (auto& a : ordered) {
            if (y > 0) card->separators.push_back(y);
            makeButton(a, Rect(0, y, width, sheet ? 57 : kButtonHeight));
            y += sheet ? 57 : kButtonHeight;
        }
    }
    card_->setFrame(Rect(0, 0, width, std::max(0.0, y)));
    viewDidLayoutSubviews();
    card_->setNeedsDisplay();
}

void AlertController::viewDidLayoutSubviews() {
    if (!card_ || !isViewLoaded()) return;
    Rect b = view()->bounds();
    Rect f = card_->frame();
    double y = style_ == AlertStyle::ActionSheet ? b.height() - f.height() - 20 : b.midY() - f.height() / 2;
    card_->setFrame(Rect(b.midX() - f.width() / 2, y, f.width(), f.height()));
}

}  // namespace vorn::ui
