#include "UI/ActivityIndicatorView.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace vorn::ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : View(Rect({0, 0}, {20, 20})), style_(style) {
    setFrame(Rect({0, 0}, intrinsicContentSize()));
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() { timer_.cancel(); }

Size ActivityIndicatorView::intrinsicContentSize() const {
    return style_ == ActivityIndicatorStyle::Large ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = RunLoop::main().every(1.0 / 12.0, [weak] {
        if (auto self = std::static_pointer_cast<ActivityIndicatorView>(weak.lock())) {
            self->step_ = (self->step_ + 1) % 12;
            self->setNeedsDisplay();
        }
    });
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    timer_.cancel();
    if (hidesWhenStopped) setHidden(true);
}

void ActivityIndicatorView::draw(QPainter& painter) {
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    QColor base = color_.value_or(Color::systemGray()).toQColor(traitCollection());
    painter.save();
    painter.translate(b.midX(), b.midY());
    for (int i = 0; i < 12; ++i) {
        QColor c = base;
        int age = (step_ - i + 12) % 12;
        c.setAlphaF(float(std::max(0.15, 1.0 - age / 12.0)));
        QPen pen(c, r * 0.22, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        double a = i * std::numbers::pi / 6;
        painter.drawLine(QPointF(std::sin(a) * r * 0.45, -std::cos(a) * r * 0.45), QPointF(std::sin(a) * r * 0.9, -std::cos(a) * r * 0.9));
    }
    painter.restore();
}

}  // namespace vorn::ui
