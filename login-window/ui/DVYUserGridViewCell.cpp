#include "DVYUserGridViewCell.h"

#include "Contacts/PersonNameFormatter.h"
#include "DVYCollectionViewStyle.h"
#include "DVYContactCache.h"
#include "DVYMonogrammerSupport.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "Foundation/LocalizedStrings.h"

#include <algorithm>

using namespace vorn::ui;
using vorn::contacts::PersonNameFormatter;
using vorn::contacts::PersonNameStyle;

namespace {

std::optional<std::string>& localeOverride() {
    static std::optional<std::string> identifier;
    return identifier;
}

std::string currentLocaleIdentifier() {
    if (localeOverride()) return *localeOverride();
    auto languages = vorn::LocalizedStrings::processLanguages();
    return languages.empty() ? std::string() : languages.front();
}

// The user's naming similarity in a class ("similarity" of the entry under the class identifier).
std::optional<std::int64_t> similarityInClass(const LYUser& user, std::int64_t classID) {
    const vorn::Value* entry = user.namingSimilarityInfoByClassID().find(std::to_string(classID));
    if (!entry || !entry->asDictionary()) return std::nullopt;
    const vorn::Value* similarity = entry->asDictionary()->find("similarity");
    if (!similarity || !similarity->asInteger()) return std::nullopt;
    return *similarity->asInteger();
}

}  // namespace

void DVYUserGridViewCell::setLocaleIdentifierForTesting(std::optional<std::string> identifier) { localeOverride() = std::move(identifier); }

DVYUserGridViewCell::DVYUserGridViewCell(std::string reuseIdentifier) : CollectionViewCell(std::move(reuseIdentifier)) {
    const DVYStyle& style = DVYStyle::sharedStyle();
    nameLabel_ = std::make_shared<Label>();
    nameLabel_->setTextAlignment(TextAlignment::Center);
    nameLabel_->setTextColor(DVYUIColor(style.overallTextColor()));
    nameLabel_->setFont(DVYUIFont(DVYCollectionViewStyle::sharedStyle().avatarNameFont()));
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    nameLabel_->minimumScaleFactor = 12.0 / 17.0;
    avatarView_ = DVYUserAvatarView::avatarViewWithFrame(Rect());
    spinner_ = std::make_shared<ActivityIndicatorView>();
    spinner_->setColor(DVYUIColor(style.overallTextColor()));
    spinner_->hidesWhenStopped = true;
    spinner_->setHidden(true);
    contentView()->addSubview(avatarView_);
    contentView()->addSubview(nameLabel_);
    contentView()->addSubview(spinner_);
}

void DVYUserGridViewCell::setUserInfo(std::shared_ptr<LYUser> user) {
    user_ = std::move(user);
    setNeedsLayout();
}

void DVYUserGridViewCell::setContact(std::shared_ptr<vorn::contacts::Contact> contact) {
    contact_ = std::move(contact);
    std::weak_ptr<DVYUserAvatarView> avatar = avatarView_;
    imageObservation_.observe({contact_}, [avatar] {
        if (auto view = avatar.lock()) view->updateMonogram();
    });
    avatarView_->setContacts(contact_ ? std::vector{contact_} : std::vector<std::shared_ptr<vorn::contacts::Contact>>{});
}

void DVYUserGridViewCell::setAvatarAlpha(double alpha) { avatarView_->setImageViewAlpha(alpha); }
double DVYUserGridViewCell::avatarAlpha() const { return avatarView_->imageViewAlpha(); }

void DVYUserGridViewCell::startProgressAnimation() {
    nameLabel_->setHidden(true);
    spinner_->startAnimating();
    spinner_->setHidden(false);
}

void DVYUserGridViewCell::stopProgressAnimation() {
    spinner_->stopAnimating();
    spinner_->setHidden(true);
    nameLabel_->setHidden(false);
}

bool DVYUserGridViewCell::fits(const std::string& text, const Font& font) const {
    return measureText(text, font, 1e6, 1).width <= nameLabel_->frame().size.width;
}

void DVYUserGridViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const Rect frame = this->frame();
    const double side = std::min(frame.size.width, frame.size.height);
    double diameter = 0;
    for (double d : DVYMonogrammerSupport::supportedMonogramDiametersSortedInDescendingOrder())
        if (d <= side) {
            diameter = d;
            break;
        }
    nameLabel_->setFrame(Rect(0, 0, frame.size.width, nameLabel_->frame().size.height));
    updateName();
    const double labelHeight = nameLabel_->sizeThatFits({frame.size.width, 1e6}).height;
    const double avatarX = diameter < frame.size.width ? (frame.size.width - diameter) / 2 : 0;
    avatarView_->setFrame(Rect(avatarX, 0, diameter, diameter));
    avatarView_->setMonogramDiameter(diameter);
    const DVYFont labelFont = DVYStyle::font(nameLabel_->font().pointSize());
    const double nameY = diameter + DVYCollectionViewStyle::sharedStyle().spaceBetweenAvatarAndNameForFont(labelFont);
    nameLabel_->setFrame(Rect(0, nameY, frame.size.width, labelHeight));
    spinner_->setFrame(Rect((frame.size.width - labelHeight) / 2, nameY, labelHeight, labelHeight));
}

void DVYUserGridViewCell::updateName() {
    nameLabel_->setTextColor(DVYUIColor(DVYStyle::sharedStyle().overallTextColor()));
    if (!user_) {
        nameLabel_->setText({});
        return;
    }
    const std::int64_t classID = classID_.value_or(-100);
    const LYUser& user = *user_;
    if (user.givenName().empty() && user.familyName().empty()) {
        nameLabel_->setText(user.displayName());
        return;
    }
    vorn::contacts::PersonNameComponents names;
    names.givenName = user.givenName();
    names.familyName = user.familyName();
    const Font font = nameLabel_->font();
    const std::string locale = currentLocaleIdentifier();
    const bool english = locale.find("en-") != std::string::npos || locale.find("en_") != std::string::npos;
    if (enableEnglishLocaleNaming_ && english) {
        std::optional<std::string> chosen;
        if (similarityInClass(user, classID) == 2) {
            if (fits(user.givenName(), font)) chosen = user.givenName();
        } else {
            std::string shortName = PersonNameFormatter::localizedString(names, PersonNameStyle::Short, locale);
            if (!shortName.empty() && fits(shortName, font)) chosen = shortName;
        }
        if (chosen) {
            nameLabel_->setText(*chosen);
            return;
        }
    } else {
        if (!user.displayName().empty() && fits(user.displayName(), font)) {
            nameLabel_->setText(user.displayName());
            return;
        }
        // The formatter's default form stands for the long style of the list.
        for (PersonNameStyle style : {PersonNameStyle::Default, PersonNameStyle::Medium, PersonNameStyle::Short}) {
            std::string formatted = PersonNameFormatter::localizedString(names, style, locale);
            if (!formatted.empty() && fits(formatted, font)) {
                nameLabel_->setText(formatted);
                return;
            }
        }
    }
    // Last resort: the short name in the smallest font the label shrinks to.
    const Font reduced = Font::systemFont(font.pointSize() * nameLabel_->minimumScaleFactor);
    std::string shortName = PersonNameFormatter::localizedString(names, PersonNameStyle::Short, locale);
    nameLabel_->setText(!shortName.empty() && fits(shortName, reduced) ? shortName : user.displayName());
}
