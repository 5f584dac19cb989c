// A row of a table: a content view with a text label, a detail label and an
// image view laid out by the cell's style, an accessory (disclosure
// chevron, check mark or a view), selection and highlight, and a reuse
// identifier. Subclasses add their own views to contentView() and reset them
// in prepareForReuse(). In a right-to-left layout direction (the
// application's traits) the row mirrors: the accessory sits at the left end,
// the content view to its right, and the image and labels run from the
// content view's right edge.
#pragma once

#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/View.h"

namespace vorn::ui {

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3, DetailButton = 4 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

class TableViewCell : public View {
public:
    TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle cellStyle() const { return style_; }
    const std::shared_ptr<View>& contentView() const { return content_; }
    const std::shared_ptr<Label>& textLabel() const { return text_; }
    const std::shared_ptr<Label>& detailTextLabel() const { return detail_; }
    const std::shared_ptr<ImageView>& imageView() const { return image_; }
    TableViewCellAccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    EdgeInsets separatorInset{0, 15, 0, 0};
    double indentation = 0;
    bool drawsSeparator = false;  // set by the table

    virtual void prepareForReuse();
    void layoutSubviews() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;
    bool isRightToLeft() const;
    Size sizeThatFits(Size size) const override;
    void draw(QPainter& painter) override;
    std::string visibleText() const override;
    bool accessibilityActivate() override;

    // Set by the table.
    std::function<void(TableViewCell&)> onActivate;

private:
    std::string reuseIdentifier_;
    TableViewCellStyle style_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Label> text_, detail_;
    std::shared_ptr<ImageView> image_;
    TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<ImageView> chevron_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false, highlighted_ = false;
    TextAlignment styleAlignment_ = TextAlignment::Right;  // what the style gave its trailing label
};

}  // namespace vorn::ui
