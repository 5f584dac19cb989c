#include "FNBottomBar.h"

#include <QPainter>

using namespace vorn::ui;

FNBottomBar::FNBottomBar(Rect frame) {
    setFrame(frame);
    setBackgroundColor(Color::black());  // bar style black, no hairline
    setTintColor(Color::whiteColor());
}

void FNBottomBar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    items_ = items;
    for (auto& item : items_) item->setEnabled(enabled_);
    Toolbar::setItems(std::move(items));
}

void FNBottomBar::setEnabled(bool enabled) {
    enabled_ = enabled;
    for (auto& item : items_) {
        item->setEnabled(enabled);
        if (auto view = item->customView()) view->setUserInteractionEnabled(enabled);
    }
}

void FNBottomBar::draw(QPainter& painter) {
    painter.fillRect(QRectF(0, 0, bounds().width(), bounds().height()), Qt::black);
}
