#include "UI/TableViewCell.h"

#include <QPainter>

namespace vorn::ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {
    setBackgroundColor(Color::secondarySystemGroupedBackground());
    content_ = std::make_shared<View>(bounds());
    content_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(content_);
    image_ = std::make_shared<ImageView>();
    image_->setContentMode(ContentMode::ScaleAspectFit);
    text_ = std::make_shared<Label>();
    detail_ = std::make_shared<Label>();
    if (style == TableViewCellStyle::Value1) {
        detail_->setTextColor(Color::secondaryLabel());
        detail_->setTextAlignment(TextAlignment::Right);
    } else if (style == TableViewCellStyle::Subtitle) {
        detail_->setFont(Font::preferredFont(TextStyle::Footnote));
        detail_->setTextColor(Color::secondaryLabel());
    } else if (style == TableViewCellStyle::Value2) {
        text_->setFont(Font(12, FontWeight::Semibold));
        text_->setTextColor(Color::systemBlue());
        text_->setTextAlignment(TextAlignment::Right);
    }
    content_->addSubview(image_);
    content_->addSubview(text_);
    content_->addSubview(detail_);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessory_ = type;
    if (!chevron_) {
        chevron_ = std::make_shared<ImageView>();
        chevron_->setContentMode(ContentMode::ScaleAspectFit);
        addSubview(chevron_);
    }
    switch (type) {
    case TableViewCellAccessoryType::DisclosureIndicator:
        // The chevron points to the trailing edge: it mirrors right to left.
        chevron_->setImage(Image::systemImage("chevron.right", 26)->directional());
        chevron_->setTintColor(Color::tertiaryLabel());
        break;
    case TableViewCellAccessoryType::Checkmark:
        chevron_->setImage(Image::systemImage("checkmark", 26));
        chevron_->setTintColor(std::nullopt);
        break;
    default: chevron_->setImage(std::nullopt); break;
    }
    setAccessibilityTraits(type == TableViewCellAccessoryType::Checkmark ? AccessibilityTrait::Selected : AccessibilityTrait::None);
    layoutSubviews();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (accessoryView_ == view) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    layoutSubviews();
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void TableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

std::string TableViewCell::visibleText() const { return {}; }

bool TableViewCell::accessibilityActivate() {
    if (!onActivate) return false;
    onActivate(*this);
    return true;
}

Size TableViewCell::sizeThatFits(Size size) const {
    double h = 44;
    if (style_ == TableViewCellStyle::Subtitle && !detail_->text().empty()) h = 56;
    if (text_->numberOfLines() != 1 && !text_->text().empty()) {
        double w = size.width - 30 - (accessory_ != TableViewCellAccessoryType::None ? 34 : 0);
        h = std::max(h, text_->sizeThatFits({w, 1e6}).height + 22);
    }
    return {size.width, h};
}

bool TableViewCell::isRightToLeft() const { return traitCollection().layoutDirection == LayoutDirection::RightToLeft; }

void TableViewCell::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    if (previous.layoutDirection == traitCollection().layoutDirection) return;
    setNeedsLayout();
}

// Laid out left to right, then mirrored in a right-to-left layout: the
// accessory at the left end, the content view beside it, and the image and
// labels from the content view's right edge.
void TableViewCell::layoutSubviews() {
    View::layoutSubviews();
    const bool rtl = isRightToLeft();
    Rect b = bounds();
    auto mirrored = [rtl](Rect r, double width) {
        if (rtl) r.origin.x = width - r.origin.x - r.size.width;
        return r;
    };
    double accessoryWidth = 0;
    if (accessoryView_) {
        Size s = accessoryView_->frame().size;
        if (s.isEmpty()) s = accessoryView_->sizeThatFits(b.size);
        accessoryWidth = s.width + 16;
        accessoryView_->setFrame(mirrored(Rect(b.width() - 16 - s.width, (b.height() - s.height) / 2, s.width, s.height), b.width()));
    } else if (chevron_ && chevron_->image()) {
        accessoryWidth = 34;
        double side = accessory_ == TableViewCellAccessoryType::DisclosureIndicator ? 13 : 16;
        chevron_->setFrame(mirrored(Rect(b.width() - 16 - side, (b.height() - side) / 2, side, side), b.width()));
    }
    if (chevron_) chevron_->setHidden(accessoryView_ != nullptr || !chevron_->image());
    content_->setFrame(mirrored(Rect(0, 0, std::max(0.0, b.width() - accessoryWidth), b.height()), b.width()));
    Rect c = content_->bounds();
    double x = 15 + indentation;
    bool hasImage = image_->image().has_value();
    image_->setHidden(!hasImage);
    if (hasImage) {
        double side = std::min(c.height() - 8, 29.0);
        image_->setFrame(mirrored(Rect(x, (c.height() - side) / 2, side, side), c.width()));
        x += side + 15;
    }
    double right = c.width() - (accessoryWidth > 0 ? 6 : 15);
    detail_->setHidden(detail_->text().empty());
    auto place = [&](Label& label, Rect frame) { label.setFrame(mirrored(Rect(frame.origin, Size{std::max(0.0, frame.size.width), frame.size.height}), c.width())); };
    // The style's label at the trailing edge keeps to it in both directions,
    // unless the owner aligned it otherwise.
    if (style_ == TableViewCellStyle::Value1 || style_ == TableViewCellStyle::Value2) {
        Label& trailing = style_ == TableViewCellStyle::Value1 ? *detail_ : *text_;
        const TextAlignment want = rtl ? TextAlignment::Left : TextAlignment::Right;
        if (trailing.textAlignment() == styleAlignment_) trailing.setTextAlignment(styleAlignment_ = want);
    }
    switch (style_) {
    case TableViewCellStyle::Value1: {
        double dw = std::max(0.0, std::min(detail_->intrinsicContentSize().width, (right - x) * 0.6));
        place(*detail_, Rect(right - dw, 0, dw, c.height()));
        place(*text_, Rect(x, 0, right - x - (dw > 0 ? dw + 8 : 0), c.height()));
        break;
    }
    case TableViewCellStyle::Value2:
        place(*text_, Rect(x, 0, 90, c.height()));
        place(*detail_, Rect(x + 96, 0, right - x - 96, c.height()));
        break;
    case TableViewCellStyle::Subtitle:
        if (!detail_->text().empty()) {
            place(*text_, Rect(x, c.height() / 2 - 20, right - x, 22));
            place(*detail_, Rect(x, c.height() / 2 + 2, right - x, 18));
            break;
        }
        [[fallthrough]];
    case TableViewCellStyle::Default: place(*text_, Rect(x, 0, right - x, c.height())); break;
    }
}

void TableViewCell::draw(QPainter& painter) {
    Rect b = bounds();
    if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None)
        painter.fillRect(b.toQRectF(), Color(RGBA{0.82, 0.82, 0.84, 1}, RGBA{0.23, 0.23, 0.24, 1}).toQColor(traitCollection()));
    if (drawsSeparator) {
        // The leading inset is on the right in a right-to-left layout.
        const double leading = separatorInset.left + indentation, trailing = separatorInset.right;
        painter.fillRect(QRectF(b.x() + (isRightToLeft() ? trailing : leading), b.maxY() - 0.5,
                                std::max(0.0, b.width() - leading - trailing), 0.5),
                         Color::separator().toQColor(traitCollection()));
    }
}

}  // namespace vorn::ui
