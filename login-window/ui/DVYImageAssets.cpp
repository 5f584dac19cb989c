#include "DVYImageAssets.h"

#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>

using vorn::ui::Image;

namespace {

// A head and shoulders in a side x side square, centred at `cx`, scaled by `k`.
void person(QPainter& p, double side, double cx, double k) {
    const double head = side * 0.19 * k;
    p.drawEllipse(QPointF(cx, side * (0.5 - 0.14 * k)), head, head);
    QPainterPath body;
    const double w = side * 0.34 * k, top = side * (0.5 + 0.1 * k), bottom = side * (0.5 + 0.4 * k);
    body.moveTo(cx - w, bottom);
    body.cubicTo(cx - w, top, cx + w, top, cx + w, bottom);
    body.closeSubpath();
    p.drawPath(body);
}

Image draw(int width, int height, const std::function<void(QPainter&)>& paint) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    paint(p);
    p.end();
    return Image(std::move(image), /*isTemplate=*/true);
}

Image make(const std::string& name) {
    if (name == "Guest") return draw(90, 90, [](QPainter& p) { person(p, 90, 45, 1.0); });
    if (name == "BigGuest") return draw(256, 256, [](QPainter& p) { person(p, 256, 128, 1.0); });
    if (name == "ClassSilhouette")
        return draw(256, 256, [](QPainter& p) {
            person(p, 256, 70, 0.7);
            person(p, 256, 186, 0.7);
            p.setCompositionMode(QPainter::CompositionMode_Clear);  // a gap around the one in front
            p.setBrush(Qt::black);
            person(p, 256, 128, 0.95);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setBrush(Qt::white);
            person(p, 256, 128, 0.85);
        });
    if (name == "Chevron")  // points to the trailing edge: mirrored right to left
        return draw(12, 20, [](QPainter& p) {
                   p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                   p.setBrush(Qt::NoBrush);
                   p.drawPolyline(QPolygonF({QPointF(2, 2), QPointF(10, 10), QPointF(2, 18)}));
               })
            .directional();
    return {};
}

}  // namespace

std::optional<Image> DVYImageAssets::imageNamed(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, Image> drawn;
    std::lock_guard lock(mutex);
    if (auto it = drawn.find(name); it != drawn.end()) return it->second;
    Image image = make(name);
    if (image.isNull()) return std::nullopt;
    return drawn.emplace(name, std::move(image)).first->second;
}
