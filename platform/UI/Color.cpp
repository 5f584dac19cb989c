#include "UI/Color.h"

#include "Foundation/FileUtilities.h"

#include <QColor>

#include <cstdio>

namespace vorn::ui {

namespace {
RGBA hexRGBA(unsigned v) { return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, 1.0}; }
Color dynamic(unsigned light, unsigned dark) { return Color(hexRGBA(light), hexRGBA(dark)); }
}  // namespace

std::optional<Color> Color::fromHex(const std::string& hex) {
    if (hex.size() != 7 && hex.size() != 9) return std::nullopt;
    if (hex[0] != '#') return std::nullopt;
    unsigned v = 0;
    for (std::size_t i = 1; i < hex.size(); ++i) {
        char c = hex[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
        else return std::nullopt;
        v = v * 16 + d;
    }
    RGBA c = hex.size() == 7 ? hexRGBA(v) : RGBA{((v >> 24) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0,
                                                 ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
    return Color(c, c);
}

Color Color::systemBlue() { return dynamic(0x007AFF, 0x0A84FF); }
Color Color::systemRed() { return dynamic(0xFF3B30, 0xFF453A); }
Color Color::systemGreen() { return dynamic(0x34C759, 0x30D158); }
Color Color::systemGray() { return dynamic(0x8E8E93, 0x8E8E93); }
Color Color::label() { return dynamic(0x000000, 0xFFFFFF); }
Color Color::secondaryLabel() { return Color(RGBA{0.24, 0.24, 0.26, 0.6}, RGBA{0.92, 0.92, 0.96, 0.6}); }
Color Color::tertiaryLabel() { return Color(RGBA{0.24, 0.24, 0.26, 0.3}, RGBA{0.92, 0.92, 0.96, 0.3}); }
Color Color::placeholderText() { return tertiaryLabel(); }
Color Color::separator() { return Color(RGBA{0.24, 0.24, 0.26, 0.29}, RGBA{0.33, 0.33, 0.35, 0.6}); }
Color Color::systemBackground() { return dynamic(0xFFFFFF, 0x000000); }
Color Color::secondarySystemBackground() { return dynamic(0xF2F2F7, 0x1C1C1E); }
Color Color::systemGroupedBackground() { return dynamic(0xF2F2F7, 0x000000); }
Color Color::secondarySystemGroupedBackground() { return dynamic(0xFFFFFF, 0x1C1C1E); }
Color Color::dimming() { return Color(RGBA{0, 0, 0, 0.4}, RGBA{0, 0, 0, 0.48}); }

std::optional<Color> Color::named(const std::string& name, const std::string& bundleResourcesFolder) {
    auto plist = readPropertyListFile(bundleResourcesFolder + "/Colors.plist");
    if (!plist || !plist->isDictionary()) return std::nullopt;
    const Value* entry = plist->asDictionary()->find(name);
    if (!entry) return std::nullopt;
    if (entry->isString()) return fromHex(*entry->asString());
    if (!entry->isDictionary()) return std::nullopt;
    const Value* light = entry->asDictionary()->find("light");
    const Value* dark = entry->asDictionary()->find("dark");
    if (!light || !light->isString()) return std::nullopt;
    auto l = fromHex(*light->asString());
    auto d = dark && dark->isString() ? fromHex(*dark->asString()) : l;
    if (!l || !d) return std::nullopt;
    return Color(l->light_, d->light_);
}

QColor Color::toQColor(const TraitCollection& traits) const {
    RGBA c = resolved(traits);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

Color Color::withAlpha(double a) const {
    Color c = *this;
    c.light_.a = a;
    c.dark_.a = a;
    return c;
}

}  // namespace vorn::ui
