#include "UI/Geometry.h"

#include <QRect>
#include <QRectF>

namespace vorn::ui {

QRect Rect::toQRect() const {
    int x0 = int(std::lround(minX())), y0 = int(std::lround(minY()));
    int x1 = int(std::lround(maxX())), y1 = int(std::lround(maxY()));
    return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

QRectF Rect::toQRectF() const { return QRectF(minX(), minY(), width(), height()); }

Rect Rect::fromQRect(const QRect& r) { return Rect(r.x(), r.y(), r.width(), r.height()); }

static Rect scaledRect(Size content, const Rect& bounds, bool fill) {
    if (content.isEmpty() || bounds.isEmpty()) return bounds;
    double sx = bounds.width() / content.width, sy = bounds.height() / content.height;
    double s = fill ? std::max(sx, sy) : std::min(sx, sy);
    double w = content.width * s, h = content.height * s;
    return Rect(bounds.midX() - w / 2, bounds.midY() - h / 2, w, h);
}

Rect aspectFitRect(Size content, const Rect& bounds) { return scaledRect(content, bounds, false); }
Rect aspectFillRect(Size content, const Rect& bounds) { return scaledRect(content, bounds, true); }

}  // namespace vorn::ui
