// The base of the login window's main screens: up to two glyph buttons in
// the bottom corners (the vibrant buttons), made when first wanted and then
// only shown, hidden or retitled on each appearance. Layouts mirror for
// right-to-left languages.
#pragma once

#include "DVYViewController.h"
#include "UI/Button.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DVYMajorViewController : public DVYViewController {
public:
    using DVYViewController::DVYViewController;

    virtual bool shouldShowBottomLeftVibrantButton() const { return false; }
    virtual bool shouldShowBottomRightVibrantButton() const { return false; }
    virtual std::int64_t imageTypeForBottomLeftVibrantButton() const { return 0; }
    virtual std::int64_t imageTypeForBottomRightVibrantButton() const { return 0; }
    virtual std::optional<std::string> titleForBottomLeftVibrantButton() const { return std::nullopt; }
    virtual std::optional<std::string> titleForBottomRightVibrantButton() const { return std::nullopt; }
    virtual void bottomLeftVibrantButtonTapped() {}
    // The guest screen, unless the user limit is reached.
    virtual void bottomRightVibrantButtonTapped();

    std::shared_ptr<vorn::ui::Button> bottomLeftVibrantButton() const { return left_; }
    std::shared_ptr<vorn::ui::Button> bottomRightVibrantButton() const { return right_; }

    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void createIfNeeded(bool left);
    void updateIfNeeded(bool left);
    std::shared_ptr<vorn::ui::Button> left_, right_;
};

// The vibrant buttons and their default place.
class DVYVibrantButtonSupport {
public:
    static std::shared_ptr<vorn::ui::Button> defaultVibrantButtonWithImageType(std::int64_t imageType, bool vibrancyAllowed);
    // The frame the four default constraints give, in the view's bounds.
    static vorn::ui::Rect defaultFrameForVibrantButton(const vorn::ui::Button& button, const vorn::ui::View& view, bool left);
};
