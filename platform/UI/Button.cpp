#include "UI/Button.h"

#include "UI/Label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vorn::ui {

Button::Button(ButtonType type, Rect frame) : Control(frame), type_(type) {}

std::shared_ptr<Button> Button::withTitle(const std::string& title, std::function<void()> tapped) {
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle(title);
    if (tapped) button->addAction([tapped = std::move(tapped)](Control&) { tapped(); }, ControlEvent::PrimaryActionTriggered);
    button->sizeToFit();
    return button;
}

template <class T> const T* Button::forState(const std::map<unsigned, T>& table) const {
    // The exact state, then the state without highlight, then normal.
    unsigned s = state();
    for (unsigned candidate : {s, s & ~unsigned(ControlStateHighlighted), s & ~unsigned(ControlStateSelected), 0u}) {
        auto it = table.find(candidate);
        if (it != table.end()) return &it->second;
    }
    return nullptr;
}

void Button::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    setNeedsDisplay();
    if (auto parent = superview()) parent->setNeedsLayout();
}

std::string Button::title(unsigned state) const {
    auto it = titles_.find(state);
    return it == titles_.end() ? std::string() : it->second;
}

std::string Button::currentTitle() const {
    const std::string* t = forState(titles_);
    return t ? *t : std::string();
}

void Button::setTitleColor(const Color& color, unsigned state) {
    titleColors_[state] = color;
    setNeedsDisplay();
}

void Button::setImage(std::optional<Image> image, unsigned state) {
    if (image) images_[state] = *image;
    else images_.erase(state);
    setNeedsDisplay();
}

std::optional<Image> Button::currentImage() const {
    const Image* i = forState(images_);
    return i ? std::optional<Image>(*i) : std::nullopt;
}

Size Button::sizeThatFits(Size) const {
    Size text = measureText(currentTitle(), font_, 0, 1);
    auto image = currentImage();
    double w = text.width, h = text.height;
    if (image) {
        w += image->size().width + (text.width > 0 ? imageTitleSpacing : 0);
        h = std::max(h, image->size().height);
    }
    return {std::ceil(w + insets_.left + insets_.right), std::ceil(std::max(h + insets_.top + insets_.bottom, 30.0))};
}

void Button::draw(QPainter& painter) {
    TraitCollection traits = traitCollection();
    Color color = type_ == ButtonType::System ? tintColor() : Color::label();
    if (const Color* c = forState(titleColors_)) color = *c;
    QColor qcolor = color.toQColor(traits);
    if (!isEnabled()) qcolor.setAlphaF(qcolor.alphaF() * 0.35f);
    else if (isHighlighted()) qcolor.setAlphaF(qcolor.alphaF() * 0.5f);
    Rect b = bounds().inset(insets_);
    std::string title = currentTitle();
    auto image = currentImage();
    QFont qfont = font_.toQFont();
    QFontMetricsF metrics(qfont);
    double textWidth = title.empty() ? 0 : std::min(metrics.horizontalAdvance(QString::fromStdString(title)), b.width());
    double imageWidth = image ? std::min(image->size().width, b.width()) : 0;
    double imageHeight = image ? std::min(image->size().height, b.height()) : 0;
    const double spacing = image && !title.empty() ? imageTitleSpacing : 0;
    const double start = b.midX() - (textWidth + imageWidth + spacing) / 2;
    // The image leads the title: at its left, or at its right where the button reads right to left.
    const bool rightToLeft = traits.layoutDirection == LayoutDirection::RightToLeft;
    const double imageX = rightToLeft ? start + textWidth + spacing : start;
    const double x = rightToLeft ? start : start + imageWidth + spacing;
    if (image) {
        Rect r = aspectFitRect(image->size(), Rect(imageX, b.midY() - imageHeight / 2, imageWidth, imageHeight));
        image->draw(painter, r, qcolor, traits.layoutDirection);
    }
    if (!title.empty()) {
        painter.setFont(qfont);
        painter.setPen(qcolor);
        QString shown = metrics.elidedText(QString::fromStdString(title), Qt::ElideRight, b.width());
        painter.drawText(QRectF(x, b.y(), textWidth + 1, b.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

}  // namespace vorn::ui
