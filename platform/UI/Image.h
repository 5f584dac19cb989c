// Images: PNG or JPEG files and data, symbol glyphs drawn by name, and images
// drawn in an image context (optionally clipped to an oval, as avatars are).
//
//   auto photo = Image::fromFile(path);                  // Expected<Image>
//   auto lock = Image::systemImage("lock.circle");       // a template glyph, tinted when drawn
//   ImageContext context({120, 120});
//   context.clipToOval();
//   context.draw(*photo, aspectFillRect(photo->size(), context.bounds()));
//   Image avatar = context.makeImage();
//   Data png = avatar.pngData();
//   auto back = Image::systemImage("chevron.left")->directional();  // points to the leading edge either way
//
// Images are values (shared pixels, copy on write); sizes are in points at scale 1.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "UI/Color.h"
#include "UI/Geometry.h"
#include "UI/TraitCollection.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace vorn::ui {

inline constexpr const char* VornUIErrorDomain = "VornUIErrorDomain";
enum VornUIErrorCode { VornUIErrorUnreadableImage = 1, VornUIErrorUnwritableImage = 2 };

class Image {
public:
    Image() = default;
    explicit Image(QImage image, bool isTemplate = false) : image_(std::move(image)), template_(isTemplate) {}

    static Expected<Image> fromFile(const std::string& path);
    static Expected<Image> fromData(const Data& data);  // PNG or JPEG
    // A symbol glyph of `pointSize` points; nothing for a name the platform does not draw.
    static std::optional<Image> systemImage(const std::string& name, double pointSize = 64);
    static bool hasSystemImage(const std::string& name);

    bool isNull() const { return image_.isNull(); }
    Size size() const { return {double(image_.width()), double(image_.height())}; }
    bool isTemplate() const { return template_; }  // drawn in the tint colour
    Image withTintColor(const Color& color, const TraitCollection& traits = {}) const;  // keeps isDirectional
    const QImage& qimage() const { return image_; }

    // An image whose meaning is a direction (a chevron, a back arrow) is drawn
    // mirrored left to right where the view that shows it lays out right to
    // left; its pixels stay as drawn for left to right.
    bool isDirectional() const { return directional_; }
    Image directional(bool isDirectional = true) const;
    // The pixels as drawn in `direction`: mirrored for a directional image right to left.
    Image forLayoutDirection(LayoutDirection direction) const;

    Data pngData() const;
    Data jpegData(double quality) const;  // 0...1

    // Draws scaled into `rect`; a template image takes `tint`; a directional
    // image is mirrored about the rect's centre right to left.
    void draw(QPainter& painter, const Rect& rect, const std::optional<QColor>& tint = std::nullopt,
              LayoutDirection direction = LayoutDirection::LeftToRight) const;

private:
    QImage image_;
    bool template_ = false;
    bool directional_ = false;
};

class ImageContext {
public:
    explicit ImageContext(Size size, bool opaque = false);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
    void clipToOval();                      // the made image keeps only the inscribed ellipse
    void fill(const Color& color, const Rect& rect);
    void draw(const Image& image, const Rect& rect);
    QPainter& painter();
    Image makeImage();                      // the pixels drawn so far

private:
    Size size_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    bool oval_ = false;
};

}  // namespace vorn::ui
