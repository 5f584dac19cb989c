#include "UI/Switch.h"

#include <QPainter>

namespace vorn::ui {

Switch::Switch(Rect frame) : Control(Rect(frame.origin, Size{51, 31})) {}

void Switch::setOn(bool on, bool) {
    if (on_ == on) return;
    on_ = on;
    setAccessibilityValue(on ? "1" : "0");
    setNeedsDisplay();
}

std::string Switch::accessibilityValue() const { return on_ ? "1" : "0"; }

void Switch::didTapInside() {
    setOn(!on_, true);
    sendActions(ControlEvent::ValueChanged);
}

void Switch::draw(QPainter& painter) {
    TraitCollection traits = traitCollection();
    QRectF track(0, 0, 51, 31);
    Color fill = on_ ? onTint_.value_or(Color::systemGreen()) : Color(RGBA{0.47, 0.47, 0.5, 0.16}, RGBA{0.47, 0.47, 0.5, 0.32});
    QColor qfill = fill.toQColor(traits);
    if (!isEnabled()) qfill.setAlphaF(qfill.alphaF() * 0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qfill);
    painter.drawRoundedRect(track, 15.5, 15.5);
    double x = on_ ? 51 - 29 : 2;
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(x, 3, 27, 27));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, 2, 27, 27));
}

}  // namespace vorn::ui
