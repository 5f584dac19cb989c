#include "DVYClassTableViewCell.h"

#include "DVYContactCache.h"
#include "DVYImageAssets.h"
#include "DVYImageCache.h"
#include "DVYLog.h"
#include "DVYMonogrammerSupport.h"
#include "DVYLocalizedString.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "UI/ImageView.h"

using namespace vorn::ui;

namespace {

constexpr double kAvatarDiameter = 45;
const std::string kInstructor1 = "instructor1_key", kInstructor2 = "instructor2_key", kGroupImage = "group_image_key";

std::map<std::string, std::shared_ptr<LYUser>> instructorsInClass(const LYClass* cls) {
    std::map<std::string, std::shared_ptr<LYUser>> out;
    if (!cls) return out;
    const auto& instructors = cls->instructors();
    if (!instructors.empty() && instructors[0]) out[kInstructor1] = instructors[0];
    if (instructors.size() >= 2 && instructors[1]) out[kInstructor2] = instructors[1];
    return out;
}

DVYClassTableViewCell::ContactMap contactsForInstructors(const std::map<std::string, std::shared_ptr<LYUser>>& instructors) {
    DVYClassTableViewCell::ContactMap out;
    for (const std::string& key : {kInstructor1, kInstructor2}) {
        auto it = instructors.find(key);
        if (it != instructors.end()) {
            out[key] = DVYContactCache::sharedInstance().contactForUser(*it->second, true);
        } else if (key == kInstructor1) {
            // No first instructor: the silhouette placeholder, whatever the second is.
            auto placeholder = LYUser::make();
            placeholder->setUsername("silhouette_user");
            out[kInstructor1] = DVYContactCache::sharedInstance().contactForUser(*placeholder, false);
            break;
        }
    }
    if (out.size() == 1) out[kGroupImage] = DVYContactCache::sharedInstance().contactWithGroupImage();
    return out;
}

}  // namespace

DVYClassTableViewCell::DVYClassTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(Color::clear());
    contentView()->setBackgroundColor(Color::clear());
    separatorView_ = std::make_shared<View>();
    separatorView_->setBackgroundColor(DVYUIColor(DVYStyle::sharedStyle().tableViewSeperatorColor()));
    separatorView_->setHidden(true);
    contentView()->addSubview(separatorView_);
    textLabel()->setFont(Font::preferredFont(TextStyle::Body));
    avatarView_ = DVYUserAvatarView::avatarViewWithFrame(Rect(0, 0, kAvatarDiameter, kAvatarDiameter));
    avatarView_->setMonogramDiameter(kAvatarDiameter);
    contentView()->addSubview(avatarView_);
    // The window's own chevron in the style's colour, not the toolkit's disclosure mark.
    auto chevron = std::make_shared<ImageView>();
    chevron->setFrame(Rect(0, 0, 15, 15));
    chevron->setContentMode(ContentMode::ScaleAspectFit);
    if (auto image = DVYImageAssets::imageNamed("Chevron"))
        chevron->setImage(DVYImageCache::sharedInstance().tintedImageFromImage(*image, DVYUIColor(DVYStyle::sharedStyle().chevronColor())));
    setAccessoryView(chevron);
}

void DVYClassTableViewCell::setSeparatorViewHidden(bool hidden) {
    if (hidden == isSeparatorViewHidden_) return;
    isSeparatorViewHidden_ = hidden;
    separatorView_->setHidden(hidden);
}

void DVYClassTableViewCell::setClassInfo(std::shared_ptr<const LYClass> classInfo) {
    if (classInfo == classInfo_) return;
    classInfo_ = std::move(classInfo);
    instructorByIdentifier_ = instructorsInClass(classInfo_.get());
    setContactByIdentifier(contactsForInstructors(instructorByIdentifier_));
    updateName();
}

void DVYClassTableViewCell::setContactByIdentifier(ContactMap contacts) {
    contactByIdentifier_ = std::move(contacts);
    std::vector<std::shared_ptr<vorn::contacts::Contact>> watched;
    for (const auto& [key, contact] : contactByIdentifier_) watched.push_back(contact);
    std::weak_ptr<View> weak = weak_from_this();
    imageObservation_.observe(watched, [weak] {
        auto cell = std::static_pointer_cast<DVYClassTableViewCell>(weak.lock());
        if (!cell) return;
        DVYLog(DVYLogCategory::UIBehavior)
            .debug("Class Table View: %{private}@ one or multiple contact images has changed.",
                   cell->classInfo_ ? cell->classInfo_->className() : std::string());
        cell->updateImage();
    });
    updateImage();
}

void DVYClassTableViewCell::updateName() {
    textLabel()->setTextColor(DVYUIColor(DVYStyle::sharedStyle().overallTextColor()));
    const std::string name = classInfo_ ? classInfo_->className() : std::string();
    textLabel()->setText(name.empty() ? DVYLocalizedString("UNKNOWN_CLASS_NAME") : name);
}

void DVYClassTableViewCell::updateImage() {
    ++pictureUpdates_;
    std::vector<std::shared_ptr<vorn::contacts::Contact>> contacts;
    auto group = contactByIdentifier_.find(kGroupImage), first = contactByIdentifier_.find(kInstructor1);
    if (group != contactByIdentifier_.end() && first != contactByIdentifier_.end()) {
        contacts = {group->second, first->second};
    } else {
        for (const std::string& key : {kInstructor1, kInstructor2, kGroupImage})
            if (auto it = contactByIdentifier_.find(key); it != contactByIdentifier_.end()) contacts.push_back(it->second);
    }
    avatarView_->setContacts(std::move(contacts));
}

void DVYClassTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!avatarView_ || !separatorView_) return;  // during set-up
    DVYLayOutAvatarRow(*this, *avatarView_, kAvatarDiameter);
    // The separator under the name, 15 pt short of its trailing end.
    const Rect label = textLabel()->frame();
    separatorView_->setFrame(Rect(label.x() + (isRightToLeft() ? 15 : 0), label.height() - 0.5, std::max(0.0, label.width() - 15), 0.5));
}
