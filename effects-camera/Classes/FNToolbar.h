// A toolbar with a glass background image and a centred message label that
// keeps to the span between a placeholder item's neighbours. No screen of the
// application shows one.
#pragma once

#include "UI/Image.h"
#include "UI/Label.h"
#include "UI/NavigationBar.h"

class FNToolbar : public vorn::ui::Toolbar {
public:
    static std::optional<vorn::ui::Image> backgroundImage();
    explicit FNToolbar(vorn::ui::Rect frame = {});

    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void draw(QPainter& painter) override;
    void layoutSubviews() override;

    std::string message() const { return label_ ? label_->text() : std::string(); }
    void setMessage(const std::string& message);
    const std::shared_ptr<vorn::ui::BarButtonItem>& labelPlaceholder() const { return placeholder_; }
    // The item must be one of the bar's items (an assertion fails otherwise).
    void setLabelPlaceholder(std::shared_ptr<vorn::ui::BarButtonItem> item);
    void setItems(std::vector<std::shared_ptr<vorn::ui::BarButtonItem>> items);
    const std::vector<std::shared_ptr<vorn::ui::BarButtonItem>>& items() const { return items_; }
    bool itemsEnabled() const;
    void setItemsEnabled(bool enabled);
    const std::shared_ptr<vorn::ui::Label>& labelView() const { return label_; }

    // Where each item sits (left to right); for the label's place.
    virtual std::vector<vorn::ui::Rect> itemFrames() const;

private:
    void placeLabel();
    std::optional<vorn::ui::Image> background_;
    std::shared_ptr<vorn::ui::Label> label_;
    std::shared_ptr<vorn::ui::BarButtonItem> placeholder_;
    std::vector<std::shared_ptr<vorn::ui::BarButtonItem>> items_;
};
