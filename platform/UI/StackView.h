// Lays out its arranged subviews in a row or a column: spacing, alignment
// across the axis and distribution along it. Hidden arranged views collapse
// (take no room and no spacing). A row runs from its leading edge: from the
// right where the stack's traits read right to left.
//
//   auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{image, label});
//   stack->setAxis(LayoutAxis::Vertical);
//   stack->setAlignment(StackAlignment::Center);
//   stack->setSpacing(32);
#pragma once

#include "UI/View.h"

namespace vorn::ui {

enum class LayoutAxis { Horizontal = 0, Vertical = 1 };
enum class StackAlignment { Fill = 0, Leading = 1, FirstBaseline = 2, Center = 3, Trailing = 4, LastBaseline = 5 };
enum class StackDistribution { Fill = 0, FillEqually = 1, FillProportionally = 2, EqualSpacing = 3, EqualCentering = 4 };

class StackView : public View {
public:
    explicit StackView(std::vector<std::shared_ptr<View>> arranged = {}, Rect frame = {});

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(const std::shared_ptr<View>& view);
    void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
    void removeArrangedSubview(const View* view);  // stays a subview, as the platform does
    LayoutAxis axis() const { return axis_; }
    void setAxis(LayoutAxis axis);
    StackAlignment alignment() const { return alignment_; }
    void setAlignment(StackAlignment alignment);
    StackDistribution distribution() const { return distribution_; }
    void setDistribution(StackDistribution distribution);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool relative);
    // A fixed size along or across the axis for one arranged view (as a size constraint would).
    void setFixedSize(const View* view, Size size);

    void layoutSubviews() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({}); }

private:
    Size measure(const View& view, Size available) const;
    std::vector<std::shared_ptr<View>> shown() const;
    std::vector<std::shared_ptr<View>> arranged_;
    std::vector<std::pair<const View*, Size>> fixed_;
    LayoutAxis axis_ = LayoutAxis::Horizontal;
    StackAlignment alignment_ = StackAlignment::Fill;
    StackDistribution distribution_ = StackDistribution::Fill;
    double spacing_ = 0;
    bool marginsRelative_ = false;
};

}  // namespace vorn::ui
