#include "DVYMajorViewController.h"

#include "DVYAnonymousViewController.h"
#include "DVYUIStyle.h"
#include "DVYUIUpdateSupport.h"
#include "UI/Image.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

namespace {

// The glyphs drawn for the image types' pictures.
const char* glyphFor(std::int64_t imageType) {
    const std::string name = DVYVibrantButtonImageName(imageType);
    if (name == "SignIn" || name == "ClassSilhouette" || name == "Guest") return "person.crop.circle";
    if (name == "ChangeUser") return "chevron.left";
    if (name == "Cancel") return "xmark";
    return nullptr;
}

}  // namespace

std::shared_ptr<Button> DVYVibrantButtonSupport::defaultVibrantButtonWithImageType(std::int64_t imageType, bool) {
    auto button = std::make_shared<Button>(ButtonType::Custom);
    DVYStyle& style = DVYStyle::sharedStyle();
    const DKLegibilitySettings legibility = style.wallpaperLegibilitySettings();
    const Color tint = Color::white(legibility.style == 2 ? 0.0 : 1.0, 0.5);
    if (const char* glyph = glyphFor(imageType))
        if (auto image = Image::systemImage(glyph, 34))
            // "Change user" goes back: its chevron points to the leading edge in either direction.
            button->setImage(image->directional(std::string_view(glyph) == "chevron.left").withTintColor(DVYUIColor(style.overallTextColor())));
    button->setTitleColor(DVYUIColor(style.overallTextColor()));
    button->setTintColor(tint);
    button->setFont(Font(12));
    button->setAccessibilityIdentifier(std::string("DVYVibrantButton.") + DVYVibrantButtonImageName(imageType));
    return button;
}

Rect DVYVibrantButtonSupport::defaultFrameForVibrantButton(const Button& button, const View& view, bool left) {
    DVYStyle& style = DVYStyle::sharedStyle();
    const DVYEdgeInsets insets = style.edgeInsetsForFooterButton();
    const double width = style.footerButtonWidth();
    const double height = button.sizeThatFits({0, 0}).height;
    const bool leading = DVYIsRightToLeft() ? !left : left;
    const double centerX = leading ? view.bounds().minX() + insets.left : view.bounds().maxX() - insets.right;
    const double baseline = view.bounds().maxY() - insets.bottom;
    return Rect(centerX - width / 2, baseline - height, width, height);
}

void DVYMajorViewController::createIfNeeded(bool left) {
    auto& button = left ? left_ : right_;
    const bool wanted = left ? shouldShowBottomLeftVibrantButton() : shouldShowBottomRightVibrantButton();
    if (!wanted || button) return;
    button = DVYVibrantButtonSupport::defaultVibrantButtonWithImageType(
        left ? imageTypeForBottomLeftVibrantButton() : imageTypeForBottomRightVibrantButton(), true);
    std::weak_ptr<ViewController> weak = weak_from_this();
    button->addAction(
        [weak, left](Control&) {
            auto self = std::dynamic_pointer_cast<DVYMajorViewController>(weak.lock());
            if (!self) return;
            if (left) self->bottomLeftVibrantButtonTapped();
            else self->bottomRightVibrantButtonTapped();
        },
        ControlEvent::TouchUpInside);
    view()->addSubview(button);
}

void DVYMajorViewController::updateIfNeeded(bool left) {
    auto& button = left ? left_ : right_;
    if (!button) return;
    const bool wanted = left ? shouldShowBottomLeftVibrantButton() : shouldShowBottomRightVibrantButton();
    button->setHidden(!wanted);
    if (!wanted) return;
    auto title = left ? titleForBottomLeftVibrantButton() : titleForBottomRightVibrantButton();
    button->setTitle(title.value_or(""));
    button->setAccessibilityLabel(title.value_or(""));
}

void DVYMajorViewController::viewWillAppear(bool animated) {
    DVYViewController::viewWillAppear(animated);
    for (bool left : {true, false}) {
        createIfNeeded(left);
        updateIfNeeded(left);
    }
    view()->setNeedsLayout();
}

void DVYMajorViewController::viewDidLayoutSubviews() {
    DVYViewController::viewDidLayoutSubviews();
    for (bool left : {true, false}) {
        auto& button = left ? left_ : right_;
        if (!button) continue;
        button->setFrame(DVYVibrantButtonSupport::defaultFrameForVibrantButton(*button, *view(), left));
        view()->bringSubviewToFront(button.get());
    }
}

void DVYMajorViewController::bottomRightVibrantButtonTapped() {
    if (DVYUIUpdateSupport::sharedInstance().presentUserLimitIsReachedAlertIfNeeded()) return;
    if (auto* navigation = navigationController()) navigation->pushViewController(std::make_shared<DVYAnonymousViewController>(), true);
}
