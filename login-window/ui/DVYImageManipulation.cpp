#include "DVYImageManipulation.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

using vorn::ui::Color;
using vorn::ui::Image;

DVYImageManipulation& DVYImageManipulation::sharedInstance() {
    static DVYImageManipulation instance;
    return instance;
}

std::optional<Image> DVYImageManipulation::imageFromData(const vorn::Data& data) {
    if (data.empty() || data.size() > kMaximumImageBytes) return std::nullopt;
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();  // from the header alone
    if (!size.isValid() || size.width() > kMaximumImageSide || size.height() > kMaximumImageSide) return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return Image(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

std::optional<Image> DVYImageManipulation::squareImageFromImage(const std::optional<Image>& image) const {
    if (!image || image->isNull()) return std::nullopt;
    const auto [width, height] = image->size();
    return squareImageFromImage(*image, std::min({width, height, kMaximumSquareSide}));
}

Image DVYImageManipulation::squareImageFromImage(const Image& image, double side) const {
    const auto [width, height] = image.size();
    const double scale = side / std::min(width, height);
    // The overhang of the longer side is cut off equally at both ends.
    const double x = width > height ? -(width - height) / 2 : 0;
    const double y = width > height ? 0 : -(height - width) / 2;
    vorn::ui::ImageContext context({side, side}, /*opaque=*/true);
    context.draw(image, vorn::ui::Rect(x * scale, y * scale, width * scale, height * scale));
    return context.makeImage();
}

std::optional<Color> DVYColorAtPixel(const Image& image, vorn::ui::Point point) {
    const QImage& pixels = image.qimage();
    if (pixels.isNull() || !(point.x >= 0 && point.y >= 0 && point.x < pixels.width() && point.y < pixels.height()))
        return std::nullopt;
    const QRgb rgb = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(int(point.x), int(point.y));
    return Color::rgb(qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0, qAlpha(rgb) / 255.0);
}
