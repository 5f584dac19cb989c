#include "UI/Label.h"

#include <QWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vorn::ui {

int qtAlignment(TextAlignment alignment, bool rightToLeft) {
    switch (alignment) {
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Right: return Qt::AlignRight;
    case TextAlignment::Justified: return Qt::AlignJustify;
    case TextAlignment::Left: return Qt::AlignLeft;
    case TextAlignment::Natural: return rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    }
    return Qt::AlignLeft;
}

Size measureText(const std::string& text, const Font& font, double maxWidth, int lines) {
    QFontMetricsF metrics(font.toQFont());
    QString s = QString::fromStdString(text);
    if (s.isEmpty()) return {0, 0};
    if (lines == 1) return {std::ceil(metrics.horizontalAdvance(s)), std::ceil(metrics.height())};
    QRectF r = metrics.boundingRect(QRectF(0, 0, maxWidth > 0 ? maxWidth : 1e6, 1e6), Qt::TextWordWrap, s);
    double h = r.height();
    if (lines > 0) h = std::min(h, lines * metrics.height());
    return {std::ceil(r.width()), std::ceil(h)};
}

Label::Label(std::string text, Rect frame) : View(frame), text_(std::move(text)) {
    setUserInteractionEnabled(false);
    setContentHuggingPriority(251);
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
    if (auto parent = superview()) parent->setNeedsLayout();
}

void Label::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(std::optional<Color> color) {
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    lines_ = lines;
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const { return measureText(text_, font_, size.width, lines_); }

Size Label::intrinsicContentSize() const { return measureText(text_, font_, lines_ == 1 ? 0 : frame().width(), lines_); }

std::uint64_t Label::accessibilityTraits() const { return View::accessibilityTraits() | AccessibilityTrait::StaticText; }

void Label::draw(QPainter& painter) {
    if (text_.empty()) return;
    TraitCollection traits = traitCollection();
    Color color = textColor_.value_or(Color::label());
    if (!enabled_) color = Color::tertiaryLabel();
    QFont qfont = font_.toQFont();
    QString s = QString::fromStdString(text_);
    Rect b = bounds();
    if (adjusts_ && lines_ == 1) {
        double width = QFontMetricsF(qfont).horizontalAdvance(s);
        if (width > b.width() && width > 0) {
            double scale = std::max(minimumScaleFactor, b.width() / width);
            qfont.setPixelSize(std::max(1, int(std::floor(font_.pointSize() * scale))));
        }
    }
    painter.setFont(qfont);
    painter.setPen(color.toQColor(traits));
    bool rtl = traits.layoutDirection == LayoutDirection::RightToLeft;
    int align = qtAlignment(alignment_, rtl) | Qt::AlignVCenter;
    QFontMetricsF metrics(qfont);
    if (lines_ == 1) {
        QString shown = metrics.elidedText(s, Qt::ElideRight, b.width());
        painter.drawText(b.toQRectF(), align | Qt::TextSingleLine, shown);
        return;
    }
    // Several lines: wrap, keep at most the allowed number, elide the last.
    QTextLayout layout(s, qfont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::Alignment(qtAlignment(alignment_, rtl)));
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QString> linesText;
    int maxLines = lines_ > 0 ? lines_ : 10000;
    while (int(linesText.size()) < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(b.width());
        linesText.push_back(s.mid(line.textStart(), line.textLength()));
        if (int(linesText.size()) == maxLines && line.textStart() + line.textLength() < s.size()) {
            linesText.back() = metrics.elidedText(s.mid(line.textStart()), Qt::ElideRight, b.width());
        }
    }
    layout.endLayout();
    double lineHeight = metrics.height();
    double total = lineHeight * double(linesText.size());
    double y = b.y() + std::max(0.0, (b.height() - total) / 2);
    for (auto& line : linesText) {
        painter.drawText(QRectF(b.x(), y, b.width(), lineHeight), qtAlignment(alignment_, rtl) | Qt::AlignVCenter,
                         line.trimmed());
        y += lineHeight;
    }
}

}  // namespace vorn::ui
