#include "UI/NavigationBar.h"

#include <QPainter>

namespace vorn::ui {

namespace {

std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) {
    if (auto custom = item->customView()) return custom;
    auto button = std::make_shared<Button>(ButtonType::System);
    if (item->image()) button->setImage(item->image());
    else button->setTitle(item->title());
    if (item->style() == BarButtonItemStyle::Done) button->setFont(Font(17, FontWeight::Semibold));
    button->setEnabled(item->isEnabled());
    if (!item->accessibilityLabel.empty()) button->setAccessibilityLabel(item->accessibilityLabel);
    else if (item->image() && !item->title().empty()) button->setAccessibilityLabel(item->title());
    std::weak_ptr<BarButtonItem> weak = item;
    button->addAction([weak](Control&) {
        if (auto i = weak.lock()) i->trigger();
    }, ControlEvent::PrimaryActionTriggered);
    button->sizeToFit();
    return button;
}

// Right to left a bar is the left-to-right one mirrored: leading items and
// the back button at the right, trailing ones at the left.
Rect mirroredInRightToLeft(const View& bar, Rect frame) {
    if (bar.traitCollection().layoutDirection == LayoutDirection::RightToLeft)
        frame.origin.x = bar.bounds().width() - frame.maxX();
    return frame;
}

}  // namespace

void BarItemsView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    if (previous.layoutDirection != traitCollection().layoutDirection) setNeedsLayout();
}

void BarItemsView::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool alignRight) {
    for (auto& v : views_) v->removeFromSuperview();
    views_.clear();
    items_ = std::move(items);
    right_ = alignRight;
    for (auto& item : items_) {
        auto v = item->isSpace() ? std::make_shared<View>() : viewForItem(item);
        views_.push_back(v);
        addSubview(v);
    }
    layoutSubviews();
}

double BarItemsView::itemsWidth() const {
    double w = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace) continue;
        w += items_[i]->isSpace() ? items_[i]->width : views_[i]->frame().width();
        w += 8;
    }
    return w;
}

void BarItemsView::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    int flexible = 0;
    for (auto& item : items_)
        if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) ++flexible;
    double fixed = itemsWidth();
    double share = flexible ? std::max(0.0, (b.width() - fixed) / flexible) : 0;
    double x = (!flexible && right_) ? b.width() - fixed : 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        double w = item->systemItem() == BarButtonSystemItem::FlexibleSpace ? share
                   : item->isSpace()                                       ? item->width
                                                                           : views_[i]->frame().width();
        double h = std::min(b.height(), std::max(30.0, views_[i]->frame().height()));
        views_[i]->setFrame(mirroredInRightToLeft(*this, Rect(x, (b.height() - h) / 2, w, h)));
        x += w + (item->systemItem() == BarButtonSystemItem::FlexibleSpace ? 0 : 8);
    }
}

NavigationBar::NavigationBar() : View(Rect(0, 0, 100, kHeight)) {
    setBackgroundColor(Color(RGBA{0.98, 0.98, 0.98, 0.94}, RGBA{0.11, 0.11, 0.12, 0.94}));
    back_ = std::make_shared<Button>(ButtonType::System);
    back_->setImage(Image::systemImage("chevron.left", 20)->directional());
    back_->imageTitleSpacing = 2;
    back_->addAction([this](Control&) {
        if (onBack) onBack();
    }, ControlEvent::PrimaryActionTriggered);
    title_ = std::make_shared<Label>();
    title_->setFont(Font(17, FontWeight::Semibold));
    title_->setTextAlignment(TextAlignment::Center);
    title_->setAccessibilityTraits(AccessibilityTrait::Header);
    left_ = std::make_shared<BarItemsView>();
    right_ = std::make_shared<BarItemsView>();
    addSubview(title_);
    addSubview(left_);
    addSubview(right_);
    addSubview(back_);
}

void NavigationBar::show(const std::string& title, std::shared_ptr<View> titleView, const std::string& backTitle, bool showBack,
                         const std::vector<std::shared_ptr<BarButtonItem>>& left,
                         const std::vector<std::shared_ptr<BarButtonItem>>& right) {
    title_->setText(title);
    if (titleView_ && titleView_ != titleView) titleView_->removeFromSuperview();
    titleView_ = std::move(titleView);
    if (titleView_) addSubview(titleView_);
    title_->setHidden(titleView_ != nullptr);
    showBack_ = showBack && left.empty();
    back_->setTitle(backTitle);
    back_->setAccessibilityLabel(backTitle.empty() ? "Back" : backTitle);
    back_->sizeToFit();
    back_->setHidden(!showBack_);
    left_->setItems(left, false);
    right_->setItems(right, true);
    layoutSubviews();
}

void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    double margin = 12;
    double leftWidth = showBack_ ? std::min(back_->frame().width(), b.width() / 3) : left_->itemsWidth();
    double rightWidth = right_->itemsWidth();
    back_->setFrame(mirroredInRightToLeft(*this, Rect(margin - 6, (b.height() - 36) / 2, leftWidth, 36)));
    left_->setFrame(mirroredInRightToLeft(*this, Rect(margin, 0, left_->itemsWidth(), b.height())));
    right_->setFrame(mirroredInRightToLeft(*this, Rect(b.width() - margin - rightWidth, 0, rightWidth, b.height())));
    double side = std::max(leftWidth, rightWidth) + margin + 8;
    Rect titleRect(side, 0, std::max(0.0, b.width() - 2 * side), b.height());
    title_->setFrame(titleRect);
    if (titleView_) {
        Size s = titleView_->sizeThatFits(titleRect.size);
        s = {std::min(s.width, titleRect.width()), std::min(s.height, titleRect.height())};
        titleView_->setFrame(Rect(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height));
    }
}

void NavigationBar::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    if (previous.layoutDirection != traitCollection().layoutDirection) setNeedsLayout();
}

void NavigationBar::draw(QPainter& painter) {
    Rect b = bounds();
    painter.fillRect(QRectF(b.x(), b.maxY() - 0.5, b.width(), 0.5), Color::separator().toQColor(traitCollection()));
}

Toolbar::Toolbar() : View(Rect(0, 0, 100, kHeight)) {
    setBackgroundColor(Color(RGBA{0.98, 0.98, 0.98, 0.94}, RGBA{0.11, 0.11, 0.12, 0.94}));
    items_ = std::make_shared<BarItemsView>();
    addSubview(items_);
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) { items_->setItems(std::move(items), false); }

void Toolbar::layoutSubviews() {
    View::layoutSubviews();
    items_->setFrame(bounds().inset(EdgeInsets{0, 16, 0, 16}));
}

void Toolbar::draw(QPainter& painter) {
    painter.fillRect(QRectF(0, 0, bounds().width(), 0.5), Color::separator().toQColor(traitCollection()));
}

}  // namespace vorn::ui
