#include "DVYImageCache.h"

#include <QPainter>

using vorn::ui::Image;

DVYImageCache& DVYImageCache::sharedInstance() {
    static DVYImageCache instance;
    return instance;
}

void DVYImageCache::cacheImage(const std::optional<Image>& image, const std::shared_ptr<vorn::contacts::Contact>& contact,
                               double diameter, int imageType) {
    if (!(diameter > 0) || !image || image->isNull() || !contact || (imageType != 0 && imageType != 1)) return;
    std::lock_guard lock(mutex_);
    auto& cache = imageType == 0 ? diameterPhotoCache_ : diameterMonogramCache_;
    cache[float(diameter)][contact->identifier()] = *image;
}

std::optional<Image> DVYImageCache::imageForContact(const std::shared_ptr<vorn::contacts::Contact>& contact, double diameter) {
    if (!contact) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto& cache = contact->imageData() ? diameterPhotoCache_ : diameterMonogramCache_;
    auto byDiameter = cache.find(float(diameter));
    if (byDiameter == cache.end()) return std::nullopt;
    auto found = byDiameter->second.find(contact->identifier());
    if (found == byDiameter->second.end()) return std::nullopt;
    return found->second;
}

Image DVYImageCache::tintedImageFromImage(const Image& image, const vorn::ui::Color& color) {
    const auto rgba = color.resolved(vorn::ui::UserInterfaceStyle::Light);
    const auto colourKey = std::tuple(rgba.r, rgba.g, rgba.b, rgba.a);
    const std::int64_t imageKey = image.qimage().cacheKey();
    {
        std::lock_guard lock(mutex_);
        auto& inner = tintedImageCache_[imageKey];
        if (auto hit = inner.find(colourKey); hit != inner.end()) return hit->second.directional(image.isDirectional());
    }
    // The image's shape (its alpha) filled with the colour.
    QImage tinted(image.qimage().size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawImage(0, 0, image.qimage());
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), QColor::fromRgbF(float(rgba.r), float(rgba.g), float(rgba.b), float(rgba.a)));
    painter.end();
    Image made(std::move(tinted));
    std::lock_guard lock(mutex_);
    return tintedImageCache_[imageKey].emplace(colourKey, std::move(made)).first->second.directional(image.isDirectional());
}

void DVYImageCache::clearAllCaches() {
    std::lock_guard lock(mutex_);
    diameterPhotoCache_.clear();
    diameterMonogramCache_.clear();
    tintedImageCache_.clear();
}
