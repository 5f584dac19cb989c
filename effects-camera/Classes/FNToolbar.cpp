#include "FNToolbar.h"

#include "FNResources.h"

#include "Foundation/Assert.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace vorn::ui;

std::optional<Image> FNToolbar::backgroundImage() {
    auto image = Image::fromFile(FNResources::path("FNGlassToolbar.png"));  // stretched, caps 0
    if (!image) return std::nullopt;
    return *image;
}

FNToolbar::FNToolbar(Rect frame) : background_(backgroundImage()) {
    setFrame(frame);
    setBackgroundColor(Color::clear());
}

Size FNToolbar::sizeThatFits(Size size) const { return {size.width, background_ ? background_->size().height : 44}; }

void FNToolbar::draw(QPainter& painter) {
    if (background_) background_->draw(painter, Rect(0, 0, bounds().width(), bounds().height()));
}

void FNToolbar::setMessage(const std::string& message) {
    if (message.empty()) {
        if (label_) label_->removeFromSuperview();
        label_.reset();
        return;
    }
    if (!label_) {
        label_ = std::make_shared<Label>("", Rect(0, 0, bounds().width(), bounds().height()));
        label_->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
        label_->setAdjustsFontSizeToFitWidth(true);
        label_->setBackgroundColor(Color::clear());
        label_->setTextColor(Color::whiteColor());
        label_->setTextAlignment(TextAlignment::Center);
        label_->setFont(Font::boldSystemFont(20));
        addSubview(label_);
    }
    label_->setText(message);
    placeLabel();
}

void FNToolbar::setLabelPlaceholder(std::shared_ptr<BarButtonItem> item) {
    bool known = std::find(items_.begin(), items_.end(), item) != items_.end();
    VORN_ASSERT(known, "-items does not contain %@", item ? item->title() : std::string("(null)"));
    placeholder_ = std::move(item);
    placeLabel();
}

void FNToolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    items_ = items;
    placeholder_.reset();
    Toolbar::setItems(std::move(items));
    placeLabel();
}

bool FNToolbar::itemsEnabled() const {
    return std::all_of(items_.begin(), items_.end(), [](auto& item) { return item->isEnabled(); });
}

void FNToolbar::setItemsEnabled(bool enabled) {
    for (auto& item : items_) item->setEnabled(enabled);
    if (label_) label_->setEnabled(enabled);
}

std::vector<Rect> FNToolbar::itemFrames() const {
    std::vector<Rect> frames;
    auto views = itemsView() ? itemsView()->itemViews() : std::vector<std::shared_ptr<View>>{};
    for (auto& v : views) frames.push_back(v->convertRect(v->bounds(), this));
    return frames;
}

void FNToolbar::layoutSubviews() {
    Toolbar::layoutSubviews();
    placeLabel();
}

void FNToolbar::placeLabel() {
    if (!label_) return;
    Size fit = label_->sizeThatFits({bounds().width(), bounds().height()});
    Rect frame(std::round((bounds().width() - fit.width) / 2), std::round((bounds().height() - fit.height) / 2), fit.width,
               fit.height);
    if (placeholder_) {
        auto frames = itemFrames();
        auto it = std::find(items_.begin(), items_.end(), placeholder_);
        double left = 0, right = bounds().width();
        if (it != items_.end() && frames.size() == items_.size()) {
            std::size_t i = std::size_t(it - items_.begin());
            if (i > 0) left = frames[i - 1].maxX();
            if (i + 1 < items_.size()) right = frames[i + 1].minX();
        }
        left += 10;
        right -= 10;
        if (frame.x() < left) frame.origin.x = left;
        if (frame.maxX() > right) frame.size.width = std::max(0.0, frame.width() - (frame.maxX() - right));
    }
    label_->setFrame(frame);
}
