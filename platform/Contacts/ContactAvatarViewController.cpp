#include "Contacts/ContactAvatarViewController.h"

#include <QPainter>

#include <algorithm>

namespace vorn::contacts {

void ContactAvatarView::setContacts(std::vector<std::shared_ptr<Contact>> contacts) {
    contacts_ = std::move(contacts);
    setNeedsDisplay();
}

void ContactAvatarView::setStyle(ContactMonogramStyle style) {
    style_ = style;
    setNeedsDisplay();
}

std::optional<ui::Image> ContactAvatarView::renderedImage() const {
    double d = std::min(bounds().width(), bounds().height());
    if (d <= 0 || contacts_.empty() || !contacts_.front()) return std::nullopt;
    return ContactMonogrammer(style_, d).avatarImageForContact(*contacts_.front());
}

void ContactAvatarView::draw(QPainter& painter) {
    auto image = renderedImage();
    if (!image) return;
    double d = image->size().width;
    image->draw(painter, ui::Rect((bounds().width() - d) / 2, (bounds().height() - d) / 2, d, d));
}

void ContactAvatarViewController::setContacts(std::vector<std::shared_ptr<Contact>> contacts) {
    contacts_ = std::move(contacts);
    if (isViewLoaded()) avatarView()->setContacts(contacts_);
}

void ContactAvatarViewController::setStyle(ContactMonogramStyle style) {
    style_ = style;
    if (isViewLoaded()) avatarView()->setStyle(style);
}

std::shared_ptr<ContactAvatarView> ContactAvatarViewController::avatarView() {
    return std::static_pointer_cast<ContactAvatarView>(view());
}

void ContactAvatarViewController::loadView() {
    auto view = std::make_shared<ContactAvatarView>();
    view->setContacts(contacts_);
    view->setStyle(style_);
    setView(view);
}

}  // namespace vorn::contacts
