// Photos for the login window's tests: a 300 x 200 PNG whose middle square
// is one colour (grey bands of 50 on both sides, which squaring cuts off),
// and how many pixels of an image are close to a colour.
#pragma once

#include "Foundation/Value.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace dvytest {

inline vorn::Data photoWithGreyBands(QColor colour) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter(&image).fillRect(50, 0, 200, 200, colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return vorn::Data(bytes.begin(), bytes.end());
}

inline int pixelsOf(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 12) ++n;
        }
    return n;
}

}  // namespace dvytest
