// What a controller shows in its navigation bar and toolbar: a title, bar
// button items on either side, the back button's title.
#pragma once

#include "UI/Image.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::ui {

class View;

enum class BarButtonSystemItem { Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4, FlexibleSpace = 5, FixedSpace = 6,
                                 Compose = 7, Reply = 8, Action = 9, Organize = 10, Bookmarks = 11, Search = 12,
                                 Refresh = 13, Stop = 14, Camera = 15, Trash = 16, Play = 17, Pause = 18 };
enum class BarButtonItemStyle { Plain = 0, Done = 2 };

class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem&)>;
    BarButtonItem(std::string title, BarButtonItemStyle style, Action action);
    BarButtonItem(Image image, BarButtonItemStyle style, Action action);
    BarButtonItem(BarButtonSystemItem item, Action action);
    explicit BarButtonItem(std::shared_ptr<View> customView);

    std::string title() const { return title_; }
    void setTitle(const std::string& title);
    const std::optional<Image>& image() const { return image_; }
    BarButtonItemStyle style() const { return style_; }
    std::optional<BarButtonSystemItem> systemItem() const { return system_; }
    bool isSpace() const {
        return system_ == BarButtonSystemItem::FlexibleSpace || system_ == BarButtonSystemItem::FixedSpace;
    }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    double width = 0;  // fixed spaces
    std::shared_ptr<View> customView() const { return customView_; }
    std::string accessibilityLabel;
    int tag = 0;
    void trigger();  // as a tap does

    std::function<void()> onChange;  // set by the bar that shows the item

private:
    std::string title_;
    std::optional<Image> image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> system_;
    bool enabled_ = true;
    Action action_;
    std::shared_ptr<View> customView_;
};

class NavigationItem {
public:
    std::string title() const { return title_; }
    void setTitle(const std::string& title);
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::optional<std::string> backButtonTitle() const { return backTitle_; }
    void setBackButtonTitle(std::optional<std::string> title);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false);

    std::function<void()> onChange;  // set by the navigation bar

private:
    void changed();
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<BarButtonItem>> left_, right_;
    std::optional<std::string> backTitle_;
    bool hidesBack_ = false;
};

// The title a bar shows for a system item ("Done", "Cancel", ...); empty for spaces.
std::string titleForSystemItem(BarButtonSystemItem item);

}  // namespace vorn::ui
