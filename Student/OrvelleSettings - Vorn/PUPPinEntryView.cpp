#include "PUPPinEntryView.h"

#include "Foundation/Assert.h"
#include "UI/Application.h"
#include "UI/DelayedPerform.h"
#include "UI/GestureRecognizer.h"
#include "UI/Keyboard.h"

#include <QList>
#include <QString>

#include <algorithm>

using namespace vorn::ui;

namespace {

constexpr const char* kEnDash = "\u2013";
constexpr double kDigitGap = 9;
constexpr double kMinimumLabelWidth = 24;
constexpr double kPinEnteredDelay = 1.0;
constexpr const char* kPinEnteredPerform = "sendPinEnteredControlAction";

}  // namespace

std::optional<int> PUPDigitFormatter::numberFromString(std::string_view text) const {
    // A whole number between 0 and 9 written in decimal digits: one digit, nothing else.
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
    return text[0] - '0';
}

std::optional<std::string> PUPDigitFormatter::stringFromNumber(int digit) const {
    if (digit < 0 || digit > 9) return std::nullopt;
    return std::string(1, char('0' + digit));
}

const PUPDigitFormatter& PUPPinEntryView::digitFormatter() {
    static const PUPDigitFormatter formatter;  // made once, thread-safe
    return formatter;
}

Font PUPPinEntryView::makeDigitFont() { return Font::preferredFont(TextStyle::Title1).withSize(32); }

PUPPinEntryView::PUPPinEntryView(Rect frame) : Control(frame), mDigitFont(makeDigitFont()) {
    mDigits.reserve(kPinLength);
    for (auto& label : mDigitLabels) {
        label = std::make_shared<Label>(kEnDash);
        label->setFont(mDigitFont);
        label->setTextAlignment(TextAlignment::Center);
        addSubview(label);
    }
    setContentHuggingPriority(750);
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
        if (g.state() == GestureRecognized) passcodeFieldTapped();
    });
    addGestureRecognizer(tap);
    mContentSizeObservation = vorn::NotificationCenter::defaultCenter().addObserver(
        VornContentSizeCategoryDidChangeNotification, nullptr, [this](const vorn::Notification&) { updateFonts(); });
}

PUPPinEntryView::~PUPPinEntryView() {
    vorn::NotificationCenter::defaultCenter().removeObserver(mContentSizeObservation);
    DelayedPerform::cancelAll(this);
}

TextInputTraits PUPPinEntryView::textInputTraits() const {
    TextInputTraits traits;
    traits.keyboardType = KeyboardType::NumberPad;
    traits.keyboardAppearance = KeyboardAppearance::Dark;
    traits.secureTextEntry = true;
    return traits;
}

std::string PUPPinEntryView::stringValue() const {
    std::string value;
    for (int digit : mDigits)
        if (auto text = digitFormatter().stringFromNumber(digit)) value += *text;
    return value;
}

void PUPPinEntryView::setStringValue(const std::string& value) {
    QString text = QString::fromStdString(value);
    VORN_ASSERT(text.size() <= qsizetype(kPinLength), "Illegal length for stringValue");
    std::vector<int> digits;
    for (char32_t c : text.toUcs4()) {
        std::string character = QString::fromUcs4(&c, 1).toStdString();
        auto digit = digitFormatter().numberFromString(character);
        // The values stay private in the log: they are the PIN.
        VORN_ASSERT(digit.has_value(), "Illegal char “%@” in stringValue “%@”", character, value);
        digits.push_back(*digit);
    }
    mDigits = std::move(digits);
    updateDigitLabelText();
    if (mDigits.size() == kPinLength) {
        cancelPinEntered();
        schedulePinEntered();
    }
}

void PUPPinEntryView::insertText(const std::string& text) {
    if (mDigits.size() >= kPinLength || text == "\n") return;
    auto digit = digitFormatter().numberFromString(text);
    if (!digit) return;
    auto keep = shared_from_this();
    mDigits.push_back(*digit);
    updateDigitLabelText();
    sendActions(ControlEvent::EditingChanged);
    if (mDigits.size() == kPinLength) {
        cancelPinEntered();
        schedulePinEntered();
    }
}

void PUPPinEntryView::deleteBackward() {
    if (mDigits.empty()) return;
    auto keep = shared_from_this();
    mDigits.pop_back();
    cancelPinEntered();
    updateDigitLabelText();
    sendActions(ControlEvent::EditingChanged);
}

void PUPPinEntryView::schedulePinEntered() {
    std::weak_ptr<View> weak = shared_from_this();
    DelayedPerform::after(shared_from_this(), kPinEnteredPerform, kPinEnteredDelay, [weak] {
        if (auto self = std::static_pointer_cast<PUPPinEntryView>(weak.lock())) self->sendPinEnteredControlAction();
    });
}

void PUPPinEntryView::cancelPinEntered() { DelayedPerform::cancel(this, kPinEnteredPerform); }

void PUPPinEntryView::sendPinEnteredControlAction() { sendActions(ControlEvent::EditingDidEndOnExit); }

void PUPPinEntryView::updateDigitLabelText() {
    for (std::size_t i = 0; i < kPinLength; ++i) {
        std::optional<std::string> text;
        if (i < mDigits.size()) text = digitFormatter().stringFromNumber(mDigits[i]);
        mDigitLabels[i]->setText(text.value_or(kEnDash));
    }
    setNeedsLayout();
}

void PUPPinEntryView::updateFonts() {
    mDigitFont = makeDigitFont();
    for (auto& label : mDigitLabels) label->setFont(mDigitFont);
    setNeedsLayout();
}

void PUPPinEntryView::passcodeFieldTapped() {
    if (canBecomeFirstResponder()) becomeFirstResponder();
}

void PUPPinEntryView::didBecomeFirstResponder() {
    // The number pad has nothing to return to: its return key stays off.
    Keyboard::shared().setReturnKeyEnabled(false);
    sendActions(ControlEvent::EditingDidBegin);
}

void PUPPinEntryView::didResignFirstResponder() { sendActions(ControlEvent::EditingDidEnd); }

double PUPPinEntryView::labelWidth(std::size_t index) const {
    return std::max(kMinimumLabelWidth, mDigitLabels[index]->intrinsicContentSize().width);
}

Size PUPPinEntryView::sizeThatFits(Size) const {
    double width = kDigitGap * (kPinLength - 1), height = 0;
    for (std::size_t i = 0; i < kPinLength; ++i) {
        width += labelWidth(i);
        height = std::max(height, mDigitLabels[i]->intrinsicContentSize().height);
    }
    return {width, height};
}

void PUPPinEntryView::layoutSubviews() {
    // Label 0 spans the control's height from its left edge; each next label
    // follows 9 points after the previous one; the control ends at label 3.
    double x = 0, height = bounds().height();
    for (std::size_t i = 0; i < kPinLength; ++i) {
        double w = labelWidth(i);
        mDigitLabels[i]->setFrame(Rect(x, 0, w, height));
        x += w + kDigitGap;
    }
    Control::layoutSubviews();
}
