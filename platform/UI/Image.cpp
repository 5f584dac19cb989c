#include "UI/Image.h"

#include "Foundation/FileUtilities.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>

namespace vorn::ui {

namespace {

Error imageError(int code, const std::string& reason) {
    Dictionary info;
    info.set(kLocalizedDescriptionKey, Value(reason));
    return Error(VornUIErrorDomain, code, std::move(info));
}

// Each glyph draws into a unit square (0..1) with the pen and brush the caller set.
using GlyphPainter = std::function<void(QPainter&, double stroke)>;

void lockBody(QPainter& p, double cx, double cy, double w, double stroke) {
    QRectF body(cx - w / 2, cy - w * 0.05, w, w * 0.72);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(body, w * 0.12, w * 0.12);
    QPen pen = p.brush().color();
    pen.setWidthF(stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QRectF shackle(cx - w * 0.32, cy - w * 0.5, w * 0.64, w * 0.9);
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), cy));
    p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), cy));
}

// An open line through the points, in the brush's colour.
void polyline(QPainter& p, double width, std::initializer_list<QPointF> points) {
    p.setPen(QPen(p.brush().color(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it) path.lineTo(*it);
    p.drawPath(path);
}

const std::map<std::string, GlyphPainter, std::less<>>& glyphs() {
    static const std::map<std::string, GlyphPainter, std::less<>> table = {
        {"lock.fill", [](QPainter& p, double s) { lockBody(p, 0.5, 0.55, 0.56, s * 1.6); }},
        {"lock.circle",
         [](QPainter& p, double s) {
             QBrush brush = p.brush();
             QPen ring(brush.color(), s);
             p.setPen(ring);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(s / 2, s / 2, 1 - s, 1 - s));
             p.setBrush(brush);
             lockBody(p, 0.5, 0.56, 0.34, s);
         }},
        {"checkmark", [](QPainter& p, double s) { polyline(p, s * 1.6, {{0.15, 0.55}, {0.4, 0.8}, {0.88, 0.2}}); }},
        {"chevron.right", [](QPainter& p, double s) { polyline(p, s * 1.6, {{0.35, 0.15}, {0.7, 0.5}, {0.35, 0.85}}); }},
        {"chevron.left", [](QPainter& p, double s) { polyline(p, s * 1.6, {{0.65, 0.15}, {0.3, 0.5}, {0.65, 0.85}}); }},
        {"xmark",
         [](QPainter& p, double s) {
             QPen pen(p.brush().color(), s * 1.6, Qt::SolidLine, Qt::RoundCap);
             p.setPen(pen);
             p.drawLine(QPointF(0.2, 0.2), QPointF(0.8, 0.8));
             p.drawLine(QPointF(0.8, 0.2), QPointF(0.2, 0.8));
         }},
        {"plus",
         [](QPainter& p, double s) {
             QPen pen(p.brush().color(), s * 1.6, Qt::SolidLine, Qt::RoundCap);
             p.setPen(pen);
             p.drawLine(QPointF(0.5, 0.15), QPointF(0.5, 0.85));
             p.drawLine(QPointF(0.15, 0.5), QPointF(0.85, 0.5));
         }},
        {"person.crop.circle",
         [](QPainter& p, double s) {
             QBrush brush = p.brush();
             p.setPen(Qt::NoPen);
             p.drawEllipse(QRectF(0, 0, 1, 1));
             p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
             p.setBrush(Qt::black);
             p.drawEllipse(QRectF(0.33, 0.18, 0.34, 0.34));
             QPainterPath body;
             body.addEllipse(QRectF(0.16, 0.58, 0.68, 0.6));
             QPainterPath circle;
             circle.addEllipse(QRectF(0, 0, 1, 1));
             p.drawPath(body.intersected(circle));
             p.setCompositionMode(QPainter::CompositionMode_SourceOver);
             (void)s;
         }},
        {"camera",
         [](QPainter& p, double s) {
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(QRectF(0.08, 0.28, 0.84, 0.56), 0.1, 0.1);
             p.drawRect(QRectF(0.36, 0.2, 0.28, 0.1));
             p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
             p.setBrush(Qt::black);
             p.drawEllipse(QPointF(0.5, 0.56), 0.17, 0.17);
             p.setCompositionMode(QPainter::CompositionMode_SourceOver);
             (void)s;
         }},
        {"info.circle",
         [](QPainter& p, double s) {
             QBrush brush = p.brush();
             p.setPen(QPen(brush.color(), s));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(s / 2, s / 2, 1 - s, 1 - s));
             p.setPen(Qt::NoPen);
             p.setBrush(brush);
             p.drawEllipse(QPointF(0.5, 0.3), 0.065, 0.065);
             p.drawRoundedRect(QRectF(0.445, 0.42, 0.11, 0.34), 0.04, 0.04);
         }},
        {"strevavideo",
         [](QPainter& p, double s) {
             // A screen with a play mark: a teacher is viewing.
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(QRectF(0.06, 0.22, 0.62, 0.56), 0.1, 0.1);
             QPolygonF lens({QPointF(0.72, 0.5), QPointF(0.94, 0.3), QPointF(0.94, 0.7)});
             p.drawPolygon(lens);
             (void)s;
         }},
        {"trash",
         [](QPainter& p, double s) {
             QPen pen(p.brush().color(), s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
             p.setPen(pen);
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(0.18, 0.25), QPointF(0.82, 0.25));
             p.drawRect(QRectF(0.38, 0.12, 0.24, 0.13));
             QPainterPath can(QPointF(0.25, 0.25));
             can.lineTo(0.3, 0.88);
             can.lineTo(0.7, 0.88);
             can.lineTo(0.75, 0.25);
             p.drawPath(can);
         }},
        {"square.and.arrow.up",
         [](QPainter& p, double s) {
             QPen pen(p.brush().color(), s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
             p.setPen(pen);
             p.setBrush(Qt::NoBrush);
             QPainterPath box(QPointF(0.35, 0.4));
             box.lineTo(0.2, 0.4);
             box.lineTo(0.2, 0.9);
             box.lineTo(0.8, 0.9);
             box.lineTo(0.8, 0.4);
             box.lineTo(0.65, 0.4);
             p.drawPath(box);
             p.drawLine(QPointF(0.5, 0.08), QPointF(0.5, 0.62));
             QPainterPath head(QPointF(0.35, 0.22));
             head.lineTo(0.5, 0.08);
             head.lineTo(0.65, 0.22);
             p.drawPath(head);
         }},
        {"photo",
         [](QPainter& p, double s) {
             QPen pen(p.brush().color(), s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
             p.setPen(pen);
             QBrush brush = p.brush();
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(0.08, 0.18, 0.84, 0.64), 0.08, 0.08);
             p.setBrush(brush);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(0.32, 0.38), 0.07, 0.07);
             QPainterPath hill(QPointF(0.14, 0.76));
             hill.lineTo(0.4, 0.5);
             hill.lineTo(0.55, 0.64);
             hill.lineTo(0.68, 0.52);
             hill.lineTo(0.86, 0.76);
             p.drawPath(hill);
         }},
    };
    return table;
}

}  // namespace

Expected<Image> Image::fromFile(const std::string& path) {
    auto data = readFile(path, 64 * 1024 * 1024);
    if (!data) return makeUnexpected(data.error());
    return fromData(*data);
}

Expected<Image> Image::fromData(const Data& data) {
    QImage image;
    if (data.empty() ||
        !image.loadFromData(reinterpret_cast<const uchar*>(data.data()), int(data.size())))
        return makeUnexpected(imageError(VornUIErrorUnreadableImage, "The data is not a PNG or JPEG image."));
    return Image(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

bool Image::hasSystemImage(const std::string& name) { return glyphs().count(name) > 0; }

std::optional<Image> Image::systemImage(const std::string& name, double pointSize) {
    auto it = glyphs().find(name);
    if (it == glyphs().end()) return std::nullopt;
    int side = std::max(1, int(std::lround(pointSize)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side, side);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    it->second(painter, 0.07);
    painter.end();
    return Image(std::move(image), true);
}

Image Image::withTintColor(const Color& color, const TraitCollection& traits) const {
    QImage tinted = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color.toQColor(traits));
    painter.end();
    return Image(std::move(tinted), false).directional(directional_);
}

Image Image::directional(bool isDirectional) const {
    Image copy = *this;
    copy.directional_ = isDirectional;
    return copy;
}

Image Image::forLayoutDirection(LayoutDirection direction) const {
    if (!directional_ || direction == LayoutDirection::LeftToRight) return *this;
    Image mirrored = *this;
    mirrored.image_ = image_.mirrored(true, false);
    return mirrored;
}

void Image::draw(QPainter& painter, const Rect& rect, const std::optional<QColor>& tint, LayoutDirection direction) const {
    if (image_.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (directional_ && direction == LayoutDirection::RightToLeft) {
        // x -> 2·midX − x: the rect stays where it is, its content turns round.
        painter.translate(2 * rect.midX(), 0);
        painter.scale(-1, 1);
    }
    if (template_ && tint) {
        QImage tinted = image_.scaled(rect.toQRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter tp(&tinted);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), *tint);
        tp.end();
        painter.drawImage(rect.toQRectF(), tinted);
    } else {
        painter.drawImage(rect.toQRectF(), image_);
    }
    painter.restore();
}

static Data encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return Data(bytes.begin(), bytes.end());
}

Data Image::pngData() const { return image_.isNull() ? Data{} : encode(image_, "PNG", -1); }

Data Image::jpegData(double quality) const {
    if (image_.isNull()) return {};
    int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    return encode(image_.convertToFormat(QImage::Format_RGB32), "JPEG", q);
}

ImageContext::ImageContext(Size size, bool opaque)
    : size_(size),
      image_(std::max(1, int(std::lround(size.width))), std::max(1, int(std::lround(size.height))),
             QImage::Format_ARGB32_Premultiplied) {
    image_.fill(opaque ? Qt::white : Qt::transparent);
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
}

ImageContext::~ImageContext() {
    if (painter_ && painter_->isActive()) painter_->end();
}

void ImageContext::clipToOval() { oval_ = true; }

void ImageContext::fill(const Color& color, const Rect& rect) { painter_->fillRect(rect.toQRectF(), color.toQColor({})); }

void ImageContext::draw(const Image& image, const Rect& rect) { image.draw(*painter_, rect); }

QPainter& ImageContext::painter() { return *painter_; }

Image ImageContext::makeImage() {
    QImage copy = image_.copy();
    if (oval_) {
        // A mask drawn with antialiasing keeps the oval's edge smooth (a clip path would not).
        QPainter mask(&copy);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.setPen(Qt::NoPen);
        mask.setBrush(Qt::black);
        QImage shape(copy.size(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter sp(&shape);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setPen(Qt::NoPen);
        sp.setBrush(Qt::black);
        sp.drawEllipse(QRectF(0, 0, copy.width(), copy.height()));
        sp.end();
        mask.drawImage(0, 0, shape);
        mask.end();
    }
    return Image(std::move(copy));
}

}  // namespace vorn::ui
