#include "Photos/UI/PhotoPasteboard.h"

#include "UI/EditMenu.h"

#include "Foundation/FileUtilities.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace vorn {

std::size_t PhotoPasteboard::copyAssets(PhotoLibrary& library, const std::vector<std::shared_ptr<const PhotoAsset>>& assets) {
    std::vector<std::pair<std::string, Data>> items;
    for (const auto& asset : assets) {
        if (!asset) continue;
        auto data = readFile(library.originalPath(*asset));
        if (!data) continue;
        items.emplace_back("public.jpeg", std::move(*data));
    }
    if (items.empty()) return 0;
    if (auto* clipboard = QGuiApplication::clipboard()) {
        QImage image;
        const Data& first = items.front().second;
        if (image.loadFromData(reinterpret_cast<const uchar*>(first.data()), int(first.size()), "JPEG"))
            clipboard->setImage(image);
    }
    std::size_t count = items.size();
    ui::Pasteboard::general().setItems(std::move(items));
    return count;
}

}  // namespace vorn
