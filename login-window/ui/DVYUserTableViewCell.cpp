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
    DVYLayOutAvatarRow(*this, *avatarView_, kAvatarDiameter);
    // The separator under the name, 15 pt past its trailing end.
    const Rect label = textLabel()->frame();
    separatorView_->setFrame(Rect(label.x() - (isRightToLeft() ? 15 : 0), label.height() - 0.5, label.width() + 15, 0.5));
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
