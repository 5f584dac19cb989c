#include "Photos/UI/PhotosUIImages.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

ui::Image blueCheck() {
    // A blue disc with a white ring and a white check, 29 x 29 pt.
    QImage image(29, 29, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0, 122, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 26, 26));
    QPainterPath check;
    check.moveTo(8.5, 15);
    check.lineTo(12.5, 19);
    check.lineTo(20.5, 10);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
    return ui::Image(image);
}

}  // namespace

std::optional<ui::Image> PhotosUIImages::imageNamed(const std::string& name) {
    if (name == "BlueCheckSelected.png") {
        static const ui::Image image = blueCheck();
        return image;
    }
    return std::nullopt;
}

ui::Image PhotosUIImages::imageFromPixelBuffer(const PixelBuffer& buffer) {
    QImage view(buffer.baseAddress(), buffer.width(), buffer.height(), qsizetype(buffer.bytesPerRow()), QImage::Format_RGB32);
    return ui::Image(view.copy());
}

}  // namespace vorn
