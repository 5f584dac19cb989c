#include "FNEffectsView.h"

#include "Foundation/UserDefaults.h"
#include "UI/Font.h"
#include "UI/GestureRecognizer.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

using namespace vorn;

const std::array<const char*, 9>& FNEffectsView::effectNames() {
    static const std::array<const char*, 9> names{"Thermal", "Mirror",  "X-Ray",   "Kaleidoscope", "Normal",
                                                  "Light Tunnel", "Squeeze", "Twirl", "Stretch"};
    return names;
}

std::shared_ptr<FNEffectsView> FNEffectsView::make(ui::Rect frame, std::optional<std::string> effectName) {
    auto view = std::make_shared<FNEffectsView>(frame, std::move(effectName));
    // A tap on a grid cell opens that effect (the effects' own gestures come with them).
    std::weak_ptr<FNEffectsView> weak = view;
    view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
        if (auto self = weak.lock()) self->tapInGrid(tap.locationInView(self.get()));
    }));
    return view;
}

void FNEffectsView::tapInGrid(ui::Point point) {
    if (mode_.load() != kGridMode) return;
    auto b = bounds();
    int column = std::clamp(int(point.x / (b.width() / 3)), 0, 2);
    int row = std::clamp(int(point.y / (b.height() / 3)), 0, 2);
    effect_ = effectNames()[std::size_t(row * 3 + column)];
    toggleEffectsMode();
}

FNEffectsView::FNEffectsView(ui::Rect frame, std::optional<std::string> effectName)
    : View(frame), mode_(effectName ? kSingleEffectMode : kGridMode), effect_(effectName.value_or(kDefaultEffect)) {
    setBackgroundColor(ui::Color::black());
    setAccessibilityIdentifier("FNEffectsView");
    setAccessibilityLabel("Effects Preview");
}

void FNEffectsView::toggleEffectsMode() {
    int from = mode_.load();
    int to = from == kGridMode ? kSingleEffectMode : kGridMode;
    auto delegate = delegate_.lock();
    if (delegate) delegate->effectsView(*this, from, to);
    mode_ = to;
    if (auto defaults = UserDefaults::standardUserDefaults()) {
        (void)defaults->setInteger(to, "Current Effect Mode");
        if (to == kSingleEffectMode) (void)defaults->setObject(Value(effect_), "Current Effect");
    }
    setNeedsDisplay();
    if (delegate) delegate->effectsViewDidChangeMode(*this);
}

void FNEffectsView::renderViewWithInputBuffer(const SampleBuffer& sample) {
    if (!sample.imageBuffer()) return;
    queueSized_ = true;
    if (frozen_) return;
    displayed_ = sample.imageBuffer();
    ++renderedFrames_;
    setNeedsDisplay();
}

std::shared_ptr<PixelBuffer> FNEffectsView::createRenderedPixelBufferWithBuffer(const PixelBuffer& buffer) {
    if (mode_.load() == kGridMode) return nullptr;
    auto copy = buffer.copy();
    return copy ? *copy : nullptr;
}

void FNEffectsView::setOrientation(int orientation, double) { orientation_ = orientation; }

void FNEffectsView::flipAppearance(bool) {
    ++flips_;
    enableUpdate();
}

void FNEffectsView::draw(QPainter& painter) {
    auto b = bounds();
    painter.fillRect(QRectF(0, 0, b.width(), b.height()), Qt::black);
    QImage frame;
    if (displayed_ && displayed_->pixelFormat() == PixelFormat::BGRA32)
        frame = QImage(displayed_->baseAddress(), displayed_->width(), displayed_->height(),
                       qsizetype(displayed_->bytesPerRow()), QImage::Format_RGB32);
    auto drawFrame = [&](const ui::Rect& cell) {
        if (frame.isNull()) return;
        ui::Rect target = ui::aspectFillRect({double(frame.width()), double(frame.height())}, cell);
        painter.save();
        painter.setClipRect(cell.toQRectF());
        QImage shown = mirrored_ ? frame.mirrored(true, false) : frame;
        painter.drawImage(target.toQRectF(), shown);
        painter.restore();
    };
    if (mode_.load() == kSingleEffectMode) {
        drawFrame(ui::Rect(0, 0, b.width(), b.height()));
        return;
    }
    // The grid: nine cells, each effect's name underneath (the stand-in shows the frame unchanged).
    double gap = 4, w = (b.width() - 2 * gap) / 3, h = (b.height() - 2 * gap) / 3;
    auto font = ui::Font::systemFont(15).toQFont();
    painter.setFont(font);
    for (int i = 0; i < 9; ++i) {
        ui::Rect cell((i % 3) * (w + gap), (i / 3) * (h + gap), w, h);
        drawFrame(cell);
        QRectF caption(cell.x(), cell.maxY() - 26, cell.width(), 26);
        painter.fillRect(caption, QColor(0, 0, 0, 110));
        painter.setPen(Qt::white);
        painter.drawText(caption, Qt::AlignCenter, effectNames()[std::size_t(i)]);
    }
}
