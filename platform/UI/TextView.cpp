#include "UI/TextView.h"

#include <QPlainTextEdit>
#include <QWidget>

namespace vorn::ui {

TextView::TextView(Rect frame) : Control(frame) {
    edit_ = new QPlainTextEdit(widget());  // owned by the view's widget
    edit_->setFrameStyle(0);
    QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] {
        if (!setting_) sendActions(ControlEvent::EditingChanged);
    });
    applyStyle();
}

std::string TextView::text() const { return edit_->toPlainText().toStdString(); }

void TextView::setText(const std::string& text) {
    setting_ = true;
    edit_->setPlainText(QString::fromStdString(text));
    setting_ = false;
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    edit_->setReadOnly(!editable);
    if (!editable) resignFirstResponder();
}

void TextView::setFont(const Font& font) {
    font_ = font;
    applyStyle();
}

void TextView::setTextColor(std::optional<Color> color) {
    textColor_ = color;
    applyStyle();
}

QWidget* TextView::keyInputWidget() const { return edit_; }

void TextView::layoutSubviews() {
    Control::layoutSubviews();
    edit_->setGeometry(Rect(0, 0, bounds().width(), bounds().height()).toQRect());
}

void TextView::didBecomeFirstResponder() {
    edit_->setFocus(Qt::OtherFocusReason);
    sendActions(ControlEvent::EditingDidBegin);
}

void TextView::didResignFirstResponder() {
    edit_->clearFocus();
    sendActions(ControlEvent::EditingDidEnd);
}

void TextView::traitCollectionDidChange(const TraitCollection& previous) {
    Control::traitCollectionDidChange(previous);
    applyStyle();
}

void TextView::applyStyle() {
    TraitCollection traits = traitCollection();
    edit_->setFont(font_.toQFont());
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, textColor_.value_or(Color::label()).toQColor(traits));
    edit_->setPalette(palette);
}

}  // namespace vorn::ui
