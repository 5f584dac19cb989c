#include "DVYUserGridViewLayout.h"

#include "DVYLog.h"
#include "DVYUIStyle.h"
#include "UI/Screen.h"

using namespace vorn::ui;

DVYUserGridViewLayout::DVYUserGridViewLayout(const DVYCollectionViewStyle* style, std::optional<bool> rightToLeft)
    : style_(style), rightToLeft_(rightToLeft) {}

const DVYCollectionViewStyle& DVYUserGridViewLayout::style() const {
    return style_ ? *style_ : DVYCollectionViewStyle::sharedStyle();
}

DVYLayoutInfo DVYUserGridViewLayout::layoutInfoForItemCount(std::uint64_t count) const {
    DVYLayoutInfo info;
    info.itemSize = style().itemSizeForItemCount(count);
    info.itemSpacing = style().itemSpacingForItemCount(count);
    std::tie(info.rows, info.columns) = style().gridInfoForItemCount(count);
    return info;
}

EdgeInsets DVYUserGridViewLayout::edgeInsetsForCollectionViewFrame(const Rect& frame, const DVYLayoutInfo& info) const {
    EdgeInsets insets{0, 0, 0, 0};
    if (info.itemSize.width == 0 && info.itemSize.height == 0) return insets;
    const double columns = double(info.columns), rows = double(info.rows);
    const double contentWidth = info.itemSize.width * columns + info.itemSpacing.width * (columns - 1);
    if (frame.size.width > contentWidth) {
        insets.left = insets.right = (frame.size.width - contentWidth) / 2;
    } else {
        DVYLog().debug("Width of view size (%lf) is less than content width (%lf). :( Nooo!", frame.size.width, contentWidth);
    }
    const double contentHeight = info.itemSize.height * rows + info.itemSpacing.height * (rows - 1);
    if (frame.size.height > contentHeight) {
        insets.top = contentViewTopEdgeInsetForCollectionViewFrame(frame, contentHeight);
    } else {
        DVYLog().debug("Height of view size (%lf) is less than content height (%lf). We need to scroll!", frame.size.height, contentHeight);
    }
    return insets;
}

double DVYUserGridViewLayout::contentViewTopEdgeInsetForCollectionViewFrame(const Rect& frame, double contentHeight) const {
    if (frame.size.height <= contentHeight) return 0;
    // Centred on the screen, not on the collection view.
    const double top = Screen::main().bounds().size.height / 2 - frame.origin.y - contentHeight / 2;
    return top > 0 ? top : 0;
}

void DVYUserGridViewLayout::prepare(CollectionView& view) {
    const std::uint64_t count = view.numberOfSections() > 0 ? std::uint64_t(std::max(0, view.numberOfItemsInSection(0))) : 0;
    const DVYLayoutInfo info = layoutInfoForItemCount(count);
    const Rect frame = view.frame();
    const EdgeInsets insets = edgeInsetsForCollectionViewFrame(frame, info);

    const DVYEdgeInsets headerInsets = style().headerEdgeInsets();
    LayoutAttributes header;
    header.indexPath = {0, 0};
    header.frame = Rect(headerInsets.left, headerInsets.top, frame.size.width - (headerInsets.left + headerInsets.right),
                        style().fixedHeaderHeight());
    const double headerBottom = header.frame.origin.y + header.frame.size.height;
    header_ = header;

    items_.clear();
    items_.reserve(count);
    const bool rightToLeft = rightToLeft_.value_or(DVYIsRightToLeft());
    const double y0 = std::max(insets.top, headerBottom);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t inRow = i % info.columns;
        const std::uint64_t column = rightToLeft ? info.columns - 1 - inRow : inRow;
        const std::uint64_t row = i / info.columns;
        LayoutAttributes item;
        item.indexPath = {0, int(i)};
        item.frame = Rect(insets.left + (info.itemSize.width + info.itemSpacing.width) * double(column),
                          y0 + (info.itemSize.height + info.itemSpacing.height) * double(row), info.itemSize.width,
                          info.itemSize.height);
        items_.push_back(item);
    }
    contentSize_ = {frame.size.width,
                    headerBottom + double(info.rows) * (info.itemSize.height + info.itemSpacing.height) + info.itemSpacing.height};
}

std::vector<LayoutAttributes> DVYUserGridViewLayout::attributesInRect(CollectionView&, const Rect& rect) {
    // The toolkit's grid places items only; the header is the grid screen's view (headerAttributes).
    std::vector<LayoutAttributes> result;
    for (const auto& attributes : items_)
        if (attributes.frame.intersects(rect)) result.push_back(attributes);
    return result;
}

std::optional<LayoutAttributes> DVYUserGridViewLayout::attributesForItem(CollectionView&, IndexPath indexPath) {
    if (indexPath.section != 0 || indexPath.row < 0 || std::size_t(indexPath.row) >= items_.size()) return std::nullopt;
    return items_[std::size_t(indexPath.row)];
}
