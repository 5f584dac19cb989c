#include "DVYUserTableViewCell.h"

#include "Contacts/PersonNameFormatter.h"
#include "DVYLog.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "UI/Label.h"

using namespace vorn::ui;
using vorn::contacts::PersonNameFormatter;
using vorn::contacts::PersonNameStyle;

namespace {
constexpr double kAvatarDiameter = 45;
}

DVYUserTableViewCell::DVYUserTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const DVYStyle& dvy = DVYStyle::sharedStyle();
    setBackgroundColor(Color::clear());
    contentView()->setBackgroundColor(Color::clear());
    textLabel()->setTextColor(DVYUIColor(dvy.overallTextColor()));
    textLabel()->setFont(Font::preferredFont(TextStyle::Body));
    separatorView_ = std::make_shared<View>();
    separatorView_->setBackgroundColor(DVYUIColor(dvy.tableViewSeperatorColor()));
    separatorView_->setHidden(true);
    contentView()->addSubview(separatorView_);
    spinner_ = std::make_shared<ActivityIndicatorView>();
    spinner_->setColor(DVYUIColor(dvy.overallTextColor()));
    spinner_->setHidden(true);
    spinner_->setFrame(Rect(0, 0, 20, 20));
    avatarView_ = DVYUserAvatarView::avatarViewWithFrame(Rect(0, 0, kAvatarDiameter, kAvatarDiameter));
    avatarView_->setMonogramDiameter(kAvatarDiameter);
    contentView()->addSubview(avatarView_);
    setAccessoryView(spinner_);
}

void DVYUserTableViewCell::setUserInfo(std::shared_ptr<LYUser> user) {
    user_ = std::move(user);
    setNeedsLayout();
}

void DVYUserTableViewCell::setContact(std::shared_ptr<vorn::contacts::Contact> contact) {
    contact_ = std::move(contact);
    std::weak_ptr<View> weak = weak_from_this();
    imageObservation_.observe({contact_}, [weak] {
        auto cell = std::static_pointer_cast<DVYUserTableViewCell>(weak.lock());
        if (!cell) return;
        DVYLog(DVYLogCategory::UIBehavior)
            .debug("%@ contact image changed: %{private}@", "DVYUserTableViewCell", cell->user_ ? cell->user_->username() : std::string());
        cell->updateImage();
    });
    updateImage();
}

void DVYUserTableViewCell::updateImage() {
    avatarView_->setContacts(contact_ ? std::vector{contact_} : std::vector<std::shared_ptr<vorn::contacts::Contact>>{});
    setNeedsLayout();
}

void DVYUserTableViewCell::setSeparatorViewHidden(bool hidden) {
    if (hidden == isSeparatorViewHidden_) return;
    isSeparatorViewHidden_ = hidden;
    separatorView_->setHidden(hidden);
    setNeedsLayout();
}

void DVYUserTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!avatarView_) return;  // during set-up
    const Rect bounds = this->bounds();
    const double inset = DVYStyle::sharedStyle().tableViewContentInset().left;
    Label& label = *textLabel();
    const Rect labelFrame = label.frame();
    const Rect accessory = accessoryView() ? accessoryView()->frame() : Rect(bounds.size.width, 0, 0, 0);
    const double avatarY = (bounds.size.height - kAvatarDiameter) / 2;
    double separatorX;
    if (DVYIsRightToLeft()) {
        avatarView_->setFrame(Rect(bounds.size.width - kAvatarDiameter, avatarY, kAvatarDiameter, kAvatarDiameter));
        label.setFrame(Rect(accessory.maxX(), labelFrame.origin.y,
                            std::max(0.0, bounds.size.width - kAvatarDiameter - inset - accessory.maxX()), labelFrame.size.height));
        separatorX = accessory.maxX() - 15;
    } else {
        avatarView_->setFrame(Rect(inset, avatarY, kAvatarDiameter, kAvatarDiameter));
        const double x = inset + kAvatarDiameter + inset;
        label.setFrame(Rect(x, labelFrame.origin.y, std::max(0.0, accessory.origin.x - x), labelFrame.size.height));
        separatorX = x;
    }
    separatorView_->setFrame(Rect(separatorX, label.frame().size.height - 0.5, label.frame().size.width + 15, 0.5));
    updateName();
}

void DVYUserTableViewCell::updateName() {
    Label& label = *textLabel();
    label.setTextColor(DVYUIColor(DVYStyle::sharedStyle().overallTextColor()));
    if (!user_) return;
    const double width = label.frame().size.width;
    auto fits = [&](const std::string& text) { return measureText(text, label.font(), 1e6, 1).width <= width; };
    const std::string& display = user_->displayName();
    if (!display.empty() && fits(display)) return label.setText(display);
    if (user_->givenName().empty() && user_->familyName().empty()) return label.setText(display);
    vorn::contacts::PersonNameComponents names;
    names.givenName = user_->givenName();
    names.familyName = user_->familyName();
    for (PersonNameStyle style : {PersonNameStyle::Long, PersonNameStyle::Medium, PersonNameStyle::Short, PersonNameStyle::Abbreviated}) {
        std::string formatted = PersonNameFormatter::localizedString(names, style);
        if (!formatted.empty() && fits(formatted)) return label.setText(formatted);
    }
    label.setText(display);
}
