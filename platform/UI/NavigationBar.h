// The bar above a navigation stack (title, back button, bar button items)
// and the toolbar below it; both draw the items of the top controller and,
// right to left, mirror (the back button and leading items at the right).
#pragma once

#include "UI/Button.h"
#include "UI/Label.h"
#include "UI/NavigationItem.h"
#include "UI/View.h"

namespace vorn::ui {

class BarItemsView : public View {
public:
    using View::View;
    // Buttons for items; flexible spaces share what is left.
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool alignRight);
    double itemsWidth() const;
    std::vector<std::shared_ptr<View>> itemViews() const { return views_; }
    void layoutSubviews() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<View>> views_;
    bool right_ = false;
};

class NavigationBar : public View {
public:
    static constexpr double kHeight = 50;
    NavigationBar();
    void show(const std::string& title, std::shared_ptr<View> titleView, const std::string& backTitle, bool showBack,
              const std::vector<std::shared_ptr<BarButtonItem>>& left, const std::vector<std::shared_ptr<BarButtonItem>>& right);
    std::function<void()> onBack;
    std::shared_ptr<Button> backButton() const { return back_; }
    std::shared_ptr<Label> titleLabel() const { return title_; }
    void layoutSubviews() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;
    void draw(QPainter& painter) override;

private:
    std::shared_ptr<Button> back_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<BarItemsView> left_, right_;
    bool showBack_ = false;
};

class Toolbar : public View {
public:
    static constexpr double kHeight = 50;
    Toolbar();
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    std::shared_ptr<BarItemsView> itemsView() const { return items_; }
    void layoutSubviews() override;
    void draw(QPainter& painter) override;

private:
    std::shared_ptr<BarItemsView> items_;
};

}  // namespace vorn::ui
