// The home-screen host's call-to-action label: one centred line ("Press home to
// unlock") drawn in the wallpaper's legibility colours, with a visible flag.
//
//   auto label = std::make_shared<DHUICallToActionLabel>();
//   label->setLegibilitySettings(style.wallpaperLegibilitySettings());
//   label->setText(text, "en", false);
//   label->setVisible(true, false);
//
// Main thread. Its accessibility identifier is "DHUICallToActionLabel".
#pragma once

#include "Deckhall/DKHomeScreenServices.h"
#include "UI/Label.h"

#include <memory>
#include <string>

class DHUICallToActionLabel final : public vorn::ui::View {
public:
    DHUICallToActionLabel();

    void setLegibilitySettings(const DKLegibilitySettings& settings);
    const DKLegibilitySettings& legibilitySettings() const { return legibility_; }
    // The language picks the font's script; an animated change fades over 0.25 s.
    void setText(const std::string& text, const std::string& language, bool animated);
    const std::string& text() const { return text_; }
    const std::string& language() const { return language_; }
    // Not visible: hidden; animated changes fade over 0.25 s.
    void setVisible(bool visible, bool animated);
    bool isVisible() const { return visible_; }

    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void layoutSubviews() override;
    std::string visibleText() const override { return visible_ ? text_ : std::string(); }

private:
    std::shared_ptr<vorn::ui::Label> label_;
    DKLegibilitySettings legibility_;
    std::string text_, language_;
    bool visible_ = true;
};
