// A spinner: twelve spokes that step round while animating (on the main run
// loop's clock); hidden when stopped unless told otherwise.
#pragma once

#include "Foundation/RunLoop.h"
#include "UI/View.h"

namespace vorn::ui {

enum class ActivityIndicatorStyle { Medium = 100, Large = 101 };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium);
    ~ActivityIndicatorView() override;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped = true;
    void setColor(std::optional<Color> color) { color_ = color; setNeedsDisplay(); }

    Size intrinsicContentSize() const override;
    void draw(QPainter& painter) override;

private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
    int step_ = 0;
    TimerHandle timer_;
    std::optional<Color> color_;
};

}  // namespace vorn::ui
