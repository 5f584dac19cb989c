#include "ShadowView.h"

#include <QPainter>

using namespace vorn::ui;

ShadowView::ShadowView() {
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
}

void ShadowView::draw(QPainter& painter) {
    Rect b = bounds();
    drawCard(painter, b.minX() + 8, b.minY() + 8, b.width() - 16, b.height() - 16);
}

void ShadowView::drawCard(QPainter& painter, double x, double y, double width, double height) {
    QRectF card(x, y, width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A blur of 4 pt, drawn as fading rings under the card.
    for (int ring = 4; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, int(0.7 * 255 / (ring + 1))));
        painter.drawRoundedRect(card.translated(0, 4).adjusted(-ring, -ring, ring, ring), ring, ring);
    }
    painter.setBrush(Qt::white);
    painter.drawRect(card);
}
