#include "GalleryDetailPane.h"

#include "Settings/SHClassRegistry.h"
#include "UI/Button.h"
#include "UI/ImageView.h"

using namespace vorn::ui;

void GalleryDetailPane::viewDidLoad() {
    view()->setBackgroundColor(Color::systemGroupedBackground());
    auto image = std::make_shared<ImageView>(Image::systemImage("lock.circle", 128));
    image->setContentMode(ContentMode::ScaleAspectFit);
    image->setTintColor(Color::systemBlue());
    auto title = std::make_shared<Label>("Locked by Ms Smith");
    title->setFont(Font::preferredFont(TextStyle::Title1));
    title->setTextAlignment(TextAlignment::Center);
    auto body = std::make_shared<Label>(
        "Labels wrap over as many lines as they need, and stack views lay out their arranged views; a hidden one takes "
        "no room at all.");
    body->setNumberOfLines(0);
    body->setTextAlignment(TextAlignment::Center);
    body->setTextColor(Color::secondaryLabel());
    auto hidden = std::make_shared<Label>("This label is hidden");
    hidden->setHidden(true);
    auto field = std::make_shared<TextField>(Rect(0, 0, 320, 36));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setPlaceholder("Given Name");
    field->setAccessibilityLabel("Given Name");
    auto toggle = std::make_shared<Switch>();
    toggle->setOn(true);
    toggle->setAccessibilityLabel("Automatically");
    status_ = std::make_shared<Label>("Switch on");
    status_->setTextAlignment(TextAlignment::Center);
    std::weak_ptr<Label> weakStatus = status_;
    toggle->addAction([weakStatus](Control& c) {
        if (auto s = weakStatus.lock()) s->setText(static_cast<Switch&>(c).isOn() ? "Switch on" : "Switch off");
    }, ControlEvent::ValueChanged);
    auto button = Button::withTitle("Done");
    std::weak_ptr<ViewController> weak = weak_from_this();
    button->addAction([weak](Control&) {
        if (auto self = weak.lock()) self->view()->endEditing();
    }, ControlEvent::PrimaryActionTriggered);
    stack_ = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{image, title, body, hidden, field, toggle, status_, button});
    stack_->setAxis(LayoutAxis::Vertical);
    stack_->setAlignment(StackAlignment::Center);
    stack_->setSpacing(16);
    stack_->setFixedSize(image.get(), {128, 128});
    stack_->setFixedSize(body.get(), {460, body->sizeThatFits({460, 1e6}).height});
    stack_->setFixedSize(field.get(), {320, 36});
    view()->addSubview(stack_);
}

void GalleryDetailPane::viewDidLayoutSubviews() {
    if (!stack_) return;
    Rect b = view()->bounds();
    Size s = stack_->sizeThatFits(b.size);
    stack_->setFrame(Rect(20, std::max(20.0, (b.height() - s.height) / 2), b.width() - 40, s.height));
}

SH_REGISTER_CONTROLLER_CLASS(GalleryDetailPane)
