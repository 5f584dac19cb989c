#include "Contacts/ContactMonogrammer.h"

#include "Contacts/PersonNameFormatter.h"
#include "Log/Log.h"
#include "UI/Font.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vorn::contacts {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.contacts", "Monogram");
    return logger;
}

struct Palette {
    QColor top, bottom, letters;
};

Palette paletteFor(ContactMonogramStyle style) {
    switch (style) {
    case ContactMonogramStyle::Default: return {QColor(0xA5, 0xAB, 0xB8), QColor(0x85, 0x89, 0x94), QColor(Qt::white)};
    case ContactMonogramStyle::Dark: return {QColor(0x48, 0x48, 0x4A), QColor(0x3A, 0x3A, 0x3C), QColor(0xF2, 0xF2, 0xF7)};
    case ContactMonogramStyle::Light: return {QColor(0xE5, 0xE5, 0xEA), QColor(0xD1, 0xD1, 0xD6), QColor(0x8E, 0x8E, 0x93)};
    case ContactMonogramStyle::Vibrant: return {QColor(255, 255, 255, 90), QColor(255, 255, 255, 70), QColor(Qt::white)};
    }
    return {QColor(Qt::gray), QColor(Qt::gray), QColor(Qt::white)};
}

void drawDisc(QPainter& p, double d, const Palette& palette) {
    QLinearGradient gradient(0, 0, 0, d);
    gradient.setColorAt(0, palette.top);
    gradient.setColorAt(1, palette.bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(QRectF(0, 0, d, d));
}

}  // namespace

std::string ContactMonogrammer::initialsForContact(const Contact& contact) {
    const std::string& given = contact.givenName();
    const std::string& family = contact.familyName();
    if (PersonNameFormatter::isEastAsianScript(given + family))
        return PersonNameFormatter::firstLetter(family.empty() ? given : family);
    std::string g = PersonNameFormatter::firstLetter(given), f = PersonNameFormatter::firstLetter(family);
    if (g.empty() && f.empty() && contact.contactType() == ContactType::Organization)
        return PersonNameFormatter::firstLetter(contact.organizationName());
    bool familyFirst = PersonNameFormatter::nameOrderForComponents(contact.nameComponents(), true) ==
                       PersonNameOrder::FamilyNameFirst;
    return familyFirst ? f + g : g + f;
}

ui::Image ContactMonogrammer::silhouetteMonogram() const {
    ui::ImageContext context({diameter_, diameter_});
    QPainter& p = context.painter();
    p.setRenderHint(QPainter::Antialiasing);
    Palette palette = paletteFor(style_);
    drawDisc(p, diameter_, palette);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, diameter_, diameter_));
    QPainterPath figure;
    figure.addEllipse(QRectF(diameter_ * 0.33, diameter_ * 0.18, diameter_ * 0.34, diameter_ * 0.34));
    figure.addEllipse(QRectF(diameter_ * 0.16, diameter_ * 0.58, diameter_ * 0.68, diameter_ * 0.6));
    p.setBrush(palette.letters);
    p.drawPath(figure.intersected(circle));
    return context.makeImage();
}

ui::Image ContactMonogrammer::monogramForContact(const Contact& contact) const {
    std::string initials = initialsForContact(contact);
    if (initials.empty()) return silhouetteMonogram();
    ui::ImageContext context({diameter_, diameter_});
    QPainter& p = context.painter();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Palette palette = paletteFor(style_);
    drawDisc(p, diameter_, palette);
    QFont font = ui::Font::systemFont(diameter_ * 0.4, ui::FontWeight::Semibold).toQFont();
    font.setPixelSize(std::max(1, int(diameter_ * 0.4)));
    p.setFont(font);
    p.setPen(palette.letters);
    p.drawText(QRectF(0, 0, diameter_, diameter_), Qt::AlignCenter, QString::fromStdString(initials));
    return context.makeImage();
}

std::optional<ui::Image> ContactMonogrammer::photoForContact(const Contact& contact) const {
    if (!contact.imageData() || contact.imageData()->empty()) return std::nullopt;
    auto image = ui::Image::fromData(*contact.imageData());
    if (!image || image->isNull() || image->size().width <= 0 || image->size().height <= 0) {
        log().error("The photo of contact %{public}@ cannot be decoded; its monogram is drawn", contact.identifier());
        return std::nullopt;
    }
    ui::ImageContext context({diameter_, diameter_});
    context.clipToOval();
    context.draw(*image, ui::aspectFillRect(image->size(), context.bounds()));
    return context.makeImage();
}

ui::Image ContactMonogrammer::avatarImageForContact(const Contact& contact) const {
    if (auto photo = photoForContact(contact)) return *photo;
    return monogramForContact(contact);
}

ui::Image ContactMonogrammer::monogramForContact(const Contact& contact, bool& isContactImage) const {
    auto photo = photoForContact(contact);
    isContactImage = photo.has_value();
    return photo ? *photo : monogramForContact(contact);
}

ui::Image ContactMonogrammer::monogramForContacts(const std::vector<std::shared_ptr<Contact>>& contacts) const {
    std::vector<std::shared_ptr<Contact>> shown;
    for (const auto& c : contacts)
        if (c && shown.size() < 2) shown.push_back(c);
    if (shown.empty()) return silhouetteMonogram();
    if (shown.size() == 1) return avatarImageForContact(*shown.front());
    // Two smaller avatars overlapping on the diagonal, the first in front, each ringed
    // by a clear gap so the pair reads as a group.
    const ContactMonogrammer small(style_, diameter_ * 0.62);
    const ui::Image back = small.avatarImageForContact(*shown[1]), front = small.avatarImageForContact(*shown[0]);
    ui::ImageContext context({diameter_, diameter_});
    const double s = diameter_ * 0.62, gap = std::max(1.0, diameter_ * 0.03);
    QPainter& p = context.painter();
    p.setRenderHint(QPainter::Antialiasing);
    context.draw(back, ui::Rect(diameter_ - s, diameter_ - s, s, s));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(-gap, -gap, s + 2 * gap, s + 2 * gap));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    context.draw(front, ui::Rect(0, 0, s, s));
    return context.makeImage();
}

}  // namespace vorn::contacts
