#include "UI/Snapshot.h"

#include "Foundation/FileUtilities.h"
#include "UI/Application.h"
#include "UI/Image.h"

#include <QPainter>
#include <QWidget>

#include <cerrno>

namespace vorn::ui {

QImage Snapshot::render(View& view) {
    view.layoutIfNeeded();
    QWidget* w = view.widget();
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    w->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return image;
}

Expected<void> Snapshot::writePNG(View& view, const std::string& path) {
    Image image(render(view));
    Data png = image.pngData();
    if (png.empty()) {
        Dictionary info;
        info.set(vorn::kFilePathErrorKey, Value(path));
        return makeUnexpected(Error(VornUIErrorDomain, VornUIErrorUnwritableImage, std::move(info)));
    }
    return writeFileAtomically(path, png, 0644);
}

}  // namespace vorn::ui
