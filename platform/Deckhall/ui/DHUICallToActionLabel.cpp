#include "Deckhall/ui/DHUICallToActionLabel.h"

#include "UI/Animation.h"

using namespace vorn::ui;

namespace {
constexpr double kFade = 0.25;
constexpr double kFontSize = 17;
}  // namespace

DHUICallToActionLabel::DHUICallToActionLabel() : label_(std::make_shared<Label>()) {
    setAccessibilityIdentifier("DHUICallToActionLabel");
    setUserInteractionEnabled(false);
    label_->setTextAlignment(TextAlignment::Center);
    label_->setFont(Font(kFontSize));
    label_->setNumberOfLines(1);
    addSubview(label_);
    setLegibilitySettings(legibility_);
}

void DHUICallToActionLabel::setLegibilitySettings(const DKLegibilitySettings& settings) {
    legibility_ = settings;
    label_->setTextColor(Color::white(settings.primaryWhite, settings.primaryAlpha));
}

void DHUICallToActionLabel::setText(const std::string& text, const std::string& language, bool animated) {
    language_ = language;
    if (text == text_) return;
    text_ = text;
    setAccessibilityLabel(text);
    if (!animated) {
        label_->setText(text);
        setNeedsLayout();
        return;
    }
    Animator::animate(kFade / 2, [this] { label_->setAlpha(0); }, [weak = weak_from_this(), text](bool) {
        auto self = std::static_pointer_cast<DHUICallToActionLabel>(weak.lock());
        if (!self) return;
        self->label_->setText(text);
        self->setNeedsLayout();
        Animator::animate(kFade / 2, [self] { self->label_->setAlpha(1); });
    });
}

void DHUICallToActionLabel::setVisible(bool visible, bool animated) {
    visible_ = visible;
    if (!animated) {
        label_->setAlpha(visible ? 1 : 0);
        return;
    }
    Animator::animate(kFade, [this, visible] { label_->setAlpha(visible ? 1 : 0); });
}

Size DHUICallToActionLabel::sizeThatFits(Size size) const { return label_->sizeThatFits(size); }

void DHUICallToActionLabel::layoutSubviews() {
    View::layoutSubviews();
    label_->setFrame(bounds());
}
