#include "Media/Controls/CameraButtons.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {
QColor glyphColor(const ui::Button& button) {
    QColor white(255, 255, 255);
    if (!button.isEnabled()) white.setAlphaF(0.35f);
    else if (button.isHighlighted()) white.setAlphaF(0.6f);
    return white;
}
}  // namespace

CameraBarButton::CameraBarButton(int layoutStyle) : ui::Button(ui::ButtonType::Custom), layoutStyle_(layoutStyle) {}

ui::Size CameraBarButton::sizeThatFits(ui::Size) const { return styleSize(); }

void CameraBarButton::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    auto size = styleSize();
    auto b = bounds();
    ui::Rect box(b.midX() - size.width / 2 - b.x(), b.midY() - size.height / 2 - b.y(), size.width, size.height);
    drawGlyph(painter, box);
}

CameraFilterButton::CameraFilterButton(int layoutStyle) : CameraBarButton(layoutStyle) {
    setAccessibilityLabel("Effects");
}

void CameraFilterButton::drawGlyph(QPainter& painter, const ui::Rect& box) const {
    // Three by three cells: the effects grid.
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyphColor(*this));
    double cell = 7, gap = 3, total = 3 * cell + 2 * gap;
    double x0 = box.midX() - total / 2, y0 = box.midY() - total / 2;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) painter.drawRoundedRect(QRectF(x0 + c * (cell + gap), y0 + r * (cell + gap), cell, cell), 1.5, 1.5);
}

CameraShutterButton::CameraShutterButton(int layoutStyle) : CameraBarButton(layoutStyle) {
    setAccessibilityLabel("Take Picture");
}

void CameraShutterButton::drawGlyph(QPainter& painter, const ui::Rect& box) const {
    QColor color = glyphColor(*this);
    QRectF outer(box.x() + 3, box.y() + 3, box.width() - 6, box.height() - 6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 4));
    painter.drawEllipse(outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(outer.adjusted(7, 7, -7, -7));
}

CameraFlipButton::CameraFlipButton(int layoutStyle) : CameraBarButton(layoutStyle) {
    setAccessibilityLabel("Switch Camera");
}

void CameraFlipButton::drawGlyph(QPainter& painter, const ui::Rect& box) const {
    // A camera body with a turning arrow.
    QColor color = glyphColor(*this);
    QRectF body(box.midX() - 15, box.midY() - 9, 30, 20);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, 4, 4);
    painter.drawRect(QRectF(body.center().x() - 5, body.top() - 4, 10, 4));
    painter.drawArc(QRectF(body.center().x() - 6, body.center().y() - 6, 12, 12), 30 * 16, 280 * 16);
    QPainterPath head;
    QPointF tip(body.center().x() + 5.5, body.center().y() - 5);
    head.moveTo(tip);
    head.lineTo(tip + QPointF(-4, -1));
    head.lineTo(tip + QPointF(0, 4));
    head.closeSubpath();
    painter.setBrush(color);
    painter.drawPath(head);
}

}  // namespace vorn
