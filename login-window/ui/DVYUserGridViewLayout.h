// The user grid's layout: the pane header on top, then the avatars in the
// rows and columns DVYCollectionViewStyle gives for their number, centred
// horizontally in the view and vertically on the main screen, never above
// the header.
//
//   auto layout = std::make_shared<DVYUserGridViewLayout>();
//   auto grid = std::make_shared<vorn::ui::CollectionView>(frame, layout);
//   layout->headerAttributes();   // after a layout pass
//
// Each layout keeps its own attributes: a grid pushed above another lays out
// without moving the one below. Geometry is computed in prepare; the queries
// only look it up. Main thread only.
#pragma once

#include "DVYCollectionViewStyle.h"
#include "UI/CollectionView.h"

#include <vector>
#include <optional>

// One computed grid description.
struct DVYLayoutInfo {
    vorn::ui::Size itemSize;     // width = avatar diameter; height = width + name band
    vorn::ui::Size itemSpacing;  // width = gap between columns; height = gap between rows
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
};

class DVYUserGridViewLayout : public vorn::ui::CollectionViewLayout {
public:
    // The shared collection style and the process's reading direction unless given.
    explicit DVYUserGridViewLayout(const DVYCollectionViewStyle* style = nullptr, std::optional<bool> rightToLeft = std::nullopt);

    DVYLayoutInfo layoutInfoForItemCount(std::uint64_t count) const;
    vorn::ui::EdgeInsets edgeInsetsForCollectionViewFrame(const vorn::ui::Rect& frame, const DVYLayoutInfo& info) const;
    double contentViewTopEdgeInsetForCollectionViewFrame(const vorn::ui::Rect& frame, double contentHeight) const;

    void prepare(vorn::ui::CollectionView& view) override;
    vorn::ui::Size contentSize(vorn::ui::CollectionView&) override { return contentSize_; }
    bool shouldInvalidateForBoundsChange(vorn::ui::CollectionView&, vorn::ui::Size) override { return true; }
    std::vector<vorn::ui::LayoutAttributes> attributesInRect(vorn::ui::CollectionView&, const vorn::ui::Rect& rect) override;
    std::optional<vorn::ui::LayoutAttributes> attributesForItem(vorn::ui::CollectionView&, vorn::ui::IndexPath indexPath) override;
    // The section header's attributes (item 0, section 0); nothing before the first pass.
    std::optional<vorn::ui::LayoutAttributes> headerAttributes() const { return header_; }

private:
    const DVYCollectionViewStyle& style() const;

    const DVYCollectionViewStyle* style_;
    std::optional<bool> rightToLeft_;
    std::optional<vorn::ui::LayoutAttributes> header_;
    std::vector<vorn::ui::LayoutAttributes> items_;  // item i of section 0 at index i
    vorn::ui::Size contentSize_;
};
