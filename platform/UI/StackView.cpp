#include "UI/StackView.h"

#include <algorithm>

namespace vorn::ui {

StackView::StackView(std::vector<std::shared_ptr<View>> arranged, Rect frame) : View(frame) {
    for (auto& v : arranged) addArrangedSubview(v);
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) { insertArrangedSubview(view, arranged_.size()); }

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view) return;
    std::erase(arranged_, view);
    index = std::min(index, arranged_.size());
    arranged_.insert(arranged_.begin() + std::ptrdiff_t(index), view);
    if (view->superview().get() != this) addSubview(view);
    setNeedsLayout();
}

void StackView::removeArrangedSubview(const View* view) {
    std::erase_if(arranged_, [view](auto& v) { return v.get() == view; });
    setNeedsLayout();
}

void StackView::setAxis(LayoutAxis axis) { axis_ = axis; setNeedsLayout(); }
void StackView::setAlignment(StackAlignment alignment) { alignment_ = alignment; setNeedsLayout(); }
void StackView::setDistribution(StackDistribution distribution) { distribution_ = distribution; setNeedsLayout(); }
void StackView::setSpacing(double spacing) { spacing_ = spacing; setNeedsLayout(); }
void StackView::setLayoutMarginsRelativeArrangement(bool relative) { marginsRelative_ = relative; setNeedsLayout(); }

void StackView::setFixedSize(const View* view, Size size) {
    std::erase_if(fixed_, [view](auto& p) { return p.first == view; });
    fixed_.emplace_back(view, size);
    setNeedsLayout();
}

std::vector<std::shared_ptr<View>> StackView::shown() const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& v : arranged_)
        if (!v->isHidden()) out.push_back(v);
    return out;
}

Size StackView::measure(const View& view, Size available) const {
    for (auto& [v, size] : fixed_)
        if (v == &view) return size;
    Size s = view.sizeThatFits(available);
    return {std::max(0.0, s.width), std::max(0.0, s.height)};
}

Size StackView::sizeThatFits(Size size) const {
    auto views = shown();
    double along = 0, across = 0;
    for (auto& v : views) {
        Size s = measure(*v, size);
        along += axis_ == LayoutAxis::Horizontal ? s.width : s.height;
        across = std::max(across, axis_ == LayoutAxis::Horizontal ? s.height : s.width);
    }
    if (views.size() > 1) along += spacing_ * double(views.size() - 1);
    EdgeInsets m = marginsRelative_ ? layoutMargins() : EdgeInsets{};
    if (axis_ == LayoutAxis::Horizontal) return {along + m.left + m.right, across + m.top + m.bottom};
    return {across + m.left + m.right, along + m.top + m.bottom};
}

void StackView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    if (previous.layoutDirection != traitCollection().layoutDirection) setNeedsLayout();
}

void StackView::layoutSubviews() {
    View::layoutSubviews();
    auto views = shown();
    if (views.empty()) return;
    Rect area = bounds();
    area.origin = {0, 0};
    if (marginsRelative_) area = area.inset(layoutMargins());
    bool horizontal = axis_ == LayoutAxis::Horizontal;
    const bool rightToLeft = traitCollection().layoutDirection == LayoutDirection::RightToLeft;
    double length = horizontal ? area.width() : area.height();
    double breadth = horizontal ? area.height() : area.width();
    std::vector<Size> sizes;
    for (auto& v : views) sizes.push_back(measure(*v, horizontal ? Size{length, breadth} : Size{breadth, length}));
    auto alongOf = [&](Size s) { return horizontal ? s.width : s.height; };
    auto acrossOf = [&](Size s) { return horizontal ? s.height : s.width; };
    std::size_t n = views.size();
    double gaps = spacing_ * double(n - 1);
    std::vector<double> extent(n);
    double natural = 0;
    for (std::size_t i = 0; i < n; ++i) natural += (extent[i] = alongOf(sizes[i]));
    double spacing = spacing_;
    switch (distribution_) {
    case StackDistribution::FillEqually:
        for (auto& e : extent) e = std::max(0.0, (length - gaps) / double(n));
        break;
    case StackDistribution::FillProportionally:
        if (natural > 0)
            for (auto& e : extent) e = e / natural * std::max(0.0, length - gaps);
        break;
    case StackDistribution::EqualSpacing:
    case StackDistribution::EqualCentering:
        if (n > 1) spacing = std::max(spacing_, (length - natural) / double(n - 1));
        break;
    case StackDistribution::Fill: {
        // The room left (or missing) goes to the view that hugs its content least;
        // a view of fixed size keeps it, as a required size constraint would.
        double extra = length - gaps - natural;
        auto isFixed = [&](const View* v) {
            return std::any_of(fixed_.begin(), fixed_.end(), [v](auto& p) { return p.first == v; });
        };
        std::size_t pick = 0;
        for (std::size_t i = 1; i < n; ++i) {
            bool better = views[i]->contentHuggingPriority() < views[pick]->contentHuggingPriority();
            if ((isFixed(views[pick].get()) && !isFixed(views[i].get())) ||
                (better && isFixed(views[i].get()) == isFixed(views[pick].get())))
                pick = i;
        }
        extent[pick] = std::max(0.0, extent[pick] + extra);
        break;
    }
    }
    double pos = horizontal ? area.x() : area.y();
    for (std::size_t i = 0; i < n; ++i) {
        double a = acrossOf(sizes[i]);
        double cross = horizontal ? area.y() : area.x();
        double size = std::min(a, breadth);
        switch (alignment_) {
        case StackAlignment::Fill: size = breadth; break;
        case StackAlignment::Center: cross += (breadth - size) / 2; break;
        case StackAlignment::Trailing:
        case StackAlignment::LastBaseline: cross += breadth - size; break;
        default: break;
        }
        Rect f = horizontal ? Rect(pos, cross, extent[i], size) : Rect(cross, pos, size, extent[i]);
        // A row runs from its leading edge: the right one where the stack reads right to left.
        if (horizontal && rightToLeft) f.origin.x = area.minX() + area.maxX() - f.maxX();
        views[i]->setFrame(f);
        pos += extent[i] + spacing;
    }
}

}  // namespace vorn::ui
