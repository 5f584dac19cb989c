#include "Deckhall/ui/DHUIHomeAffordanceView.h"

#include <algorithm>

using namespace vorn::ui;

DHUIHomeAffordanceView::DHUIHomeAffordanceView(std::int64_t style) : style_(-1) {
    setUserInteractionEnabled(false);
    setStyle(style);
}

void DHUIHomeAffordanceView::setStyle(std::int64_t style) {
    if (style == style_) return;
    style_ = style;
    setBackgroundColor(style == 3 ? Color::white(1.0, 0.8) : Color::white(0.0, 0.6));
}

Size DHUIHomeAffordanceView::suggestedSizeForContentWidth(double width) const {
    return {std::clamp(width / 3, 134.0, 320.0), 5};
}

void DHUIHomeAffordanceView::layoutSubviews() {
    View::layoutSubviews();
    setCornerRadius(bounds().height() / 2);
}
