// Rendered avatar images per diameter and contact, and tinted template
// images, in memory.
//
//   DVYImageCache::sharedInstance().cacheImage(avatar, contact, 76, 1);     // 1: a drawn monogram
//   auto hit = DVYImageCache::sharedInstance().imageForContact(contact, 76);
//   auto tinted = DVYImageCache::sharedInstance().tintedImageFromImage(glyph, colour);
//
// Thread-safe; every lookup may miss (the caches are emptied on a legibility change).
#pragma once

#include "Contacts/Contact.h"
#include "UI/Color.h"
#include "UI/Image.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

class DVYImageCache {
public:
    static DVYImageCache& sharedInstance();

    // Type 0: the contact's own photo; 1: a drawn monogram. A diameter not above 0 stores nothing.
    void cacheImage(const std::optional<vorn::ui::Image>& image, const std::shared_ptr<vorn::contacts::Contact>& contact,
                    double diameter, int imageType);
    // The image of the type the contact calls for now (0 with image data, else 1).
    std::optional<vorn::ui::Image> imageForContact(const std::shared_ptr<vorn::contacts::Contact>& contact, double diameter);
    // The image as a template filled with `color`, made once per image and colour;
    // a directional image gives a directional one.
    vorn::ui::Image tintedImageFromImage(const vorn::ui::Image& image, const vorn::ui::Color& color);
    void clearAllCaches();

private:
    using Images = std::map<std::string, vorn::ui::Image>;  // contact identifier -> image
    std::mutex mutex_;
    std::map<float, Images> diameterPhotoCache_, diameterMonogramCache_;
    std::map<std::int64_t, std::map<std::tuple<double, double, double, double>, vorn::ui::Image>> tintedImageCache_;
};
