#include "UI/TextField.h"

#include "Foundation/NotificationCenter.h"

#include "UI/Application.h"
#include "UI/Keyboard.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace vorn::ui {

// Follows focus and the input method's pre-edit text.
class TextField::Filter : public QObject {
public:
    explicit Filter(TextField* field) : field_(field) {}
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(event);
            field_->marked_ = im->preeditString().toStdString();
            break;
        }
        case QEvent::FocusIn:
            if (!field_->focusing_ && !field_->isFirstResponder()) field_->becomeFirstResponder();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                field_->returnPressed();
                return true;
            }
            break;
        }
        default: break;
        }
        return false;
    }
    TextField* field_;
};

// Asks the delegate before each committed change; a refused change leaves the text as it was.
class TextField::Validator : public QValidator {
public:
    Validator(TextField* field, QObject* parent) : QValidator(parent), field_(field) {}
    State validate(QString& input, int&) const override {
        auto delegate = field_->delegate_.lock();
        if (!delegate || field_->settingText_) return Acceptable;
        // The line edit already holds the new text while it asks: compare with the last accepted one.
        const std::string& before = field_->acceptedText_;
        std::string after = input.toStdString();
        if (before == after) return Acceptable;
        std::size_t prefix = 0;
        while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
        std::size_t suffix = 0;
        while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        std::string replacement = after.substr(prefix, after.size() - prefix - suffix);
        return delegate->textFieldShouldChangeCharacters(*field_, prefix, before.size() - prefix - suffix, replacement)
                   ? Acceptable
                   : Invalid;
    }
    TextField* field_;
};

TextField::TextField(Rect frame) : Control(frame) {
    edit_ = new QLineEdit(widget());  // owned by the view's widget
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    filter_ = std::make_unique<Filter>(this);
    edit_->installEventFilter(filter_.get());
    validator_ = new Validator(this, edit_);
    edit_->setValidator(validator_);
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this](const QString& text) { acceptedText_ = text.toStdString(); });
    QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString&) {
        marked_.clear();
        textDidChange();
    });
    applyStyle();
}

TextField::~TextField() {
    edit_->removeEventFilter(filter_.get());
    edit_->setValidator(nullptr);
}

QWidget* TextField::keyInputWidget() const { return edit_; }

void TextField::textDidChange() {
    auto keep = shared_from_this();
    Keyboard::shared().inputDidChange(*this);
    sendActions(ControlEvent::EditingChanged);
    NotificationCenter::defaultCenter().post(VornTextFieldTextDidChangeNotification, this);
}

std::string TextField::text() const { return edit_->text().toStdString(); }

void TextField::setText(const std::string& text) {
    settingText_ = true;
    edit_->setText(QString::fromStdString(text));
    settingText_ = false;
}

void TextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    edit_->setPlaceholderText(QString::fromStdString(placeholder));
}

void TextField::setFont(const Font& font) {
    font_ = font;
    applyStyle();
}

void TextField::setTextColor(std::optional<Color> color) {
    textColor_ = color;
    applyStyle();
}

void TextField::setPlaceholderColor(std::optional<Color> color) {
    placeholderColor_ = color;
    applyStyle();
}

void TextField::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    applyStyle();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    border_ = style;
    if (style == TextBorderStyle::RoundedRect) {
        setCornerRadius(5);
        setBorder(0.5, Color::separator());
        setBackgroundColor(Color::systemBackground());
    } else if (style == TextBorderStyle::Line || style == TextBorderStyle::Bezel) {
        setBorder(1, Color::separator());
    } else {
        setBorder(0, Color::clear());
    }
    layoutSubviews();
}

void TextField::setClearButtonShown(bool shown) { edit_->setClearButtonEnabled(shown); }

void TextField::setTextInputTraits(const TextInputTraits& traits) {
    traits_ = traits;
    edit_->setEchoMode(traits.secureTextEntry ? QLineEdit::Password : QLineEdit::Normal);
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (traits.secureTextEntry) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    if (traits.keyboardType == KeyboardType::NumberPad) hints |= Qt::ImhDigitsOnly;
    if (traits.keyboardType == KeyboardType::EmailAddress) hints |= Qt::ImhEmailCharactersOnly;
    if (traits.keyboardType == KeyboardType::URL) hints |= Qt::ImhUrlCharactersOnly;
    if (traits.autocorrectionType == AutocorrectionType::No) hints |= Qt::ImhNoPredictiveText;
    if (traits.autocapitalizationType == AutocapitalizationType::None) hints |= Qt::ImhNoAutoUppercase;
    edit_->setInputMethodHints(hints);
}

void TextField::setSecureTextEntry(bool secure) {
    TextInputTraits t = traits_;
    t.secureTextEntry = secure;
    setTextInputTraits(t);
}

void TextField::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    edit_->setEnabled(enabled);
    if (!enabled) resignFirstResponder();
}

std::string TextField::visibleText() const {
    if (traits_.secureTextEntry) return placeholder_;
    std::string t = text();
    return t.empty() ? placeholder_ : t;
}

std::string TextField::accessibilityValue() const {
    if (traits_.secureTextEntry) return std::string(edit_->text().size(), '*');
    return text();
}

Size TextField::intrinsicContentSize() const { return {-1, std::max(34.0, font_.lineHeight() + 12)}; }

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    double inset = border_ == TextBorderStyle::None ? 0 : 7;
    edit_->setGeometry(bounds().offset(-bounds().x(), -bounds().y()).inset(inset, 0).toQRect());
}

void TextField::applyStyle() {
    TraitCollection traits = traitCollection();
    // Natural alignment is the reading direction's leading edge.
    edit_->setAlignment(Qt::Alignment(qtAlignment(alignment_, traits.layoutDirection == LayoutDirection::RightToLeft)) |
                        Qt::AlignVCenter | Qt::AlignAbsolute);
    edit_->setFont(font_.toQFont());
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, textColor_.value_or(Color::label()).toQColor(traits));
    palette.setColor(QPalette::PlaceholderText, placeholderColor_.value_or(Color::placeholderText()).toQColor(traits));
    edit_->setPalette(palette);
    edit_->setAutoFillBackground(false);
}

void TextField::traitCollectionDidChange(const TraitCollection& previous) {
    Control::traitCollectionDidChange(previous);
    applyStyle();
}

void TextField::didTapInside() { becomeFirstResponder(); }

void TextField::didBecomeFirstResponder() {
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this)) {
        resignFirstResponder();
        return;
    }
    focusing_ = true;
    edit_->setFocus(Qt::OtherFocusReason);
    focusing_ = false;
    if (auto delegate = delegate_.lock()) delegate->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
}

void TextField::didResignFirstResponder() {
    edit_->clearFocus();
    marked_.clear();
    if (auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
}

void TextField::returnPressed() {
    if (!Keyboard::shared().isReturnKeyEnabled()) return;
    auto delegate = delegate_.lock();
    bool shouldReturn = !delegate || delegate->textFieldShouldReturn(*this);
    if (shouldReturn) sendActions(ControlEvent::EditingDidEndOnExit);
}

}  // namespace vorn::ui
