#include "DVYUserAvatarView.h"

#include "DVYUserAvatarViewWithPQAvatarView.h"
#include "DVYUserAvatarViewWithPQMonogrammer.h"
#include "DeviceServices/DSLocale.h"

#include <algorithm>
#include <set>

DVYUserAvatarView::DVYUserAvatarView(vorn::ui::Rect frame) : vorn::ui::View(frame) {
    setBackgroundColor(vorn::ui::Color::clear());
    setAccessibilityIdentifier("DVYUserAvatarView");
}

bool DVYUserAvatarView::isCJKLocale(const std::string& localeIdentifier) {
    static const std::set<std::string> identifiers = {"ja", "ja_JP", "ko", "ko_KR", "zh", "zh_Hans", "zh_Hans_CN", "zh_Hans_HK",
                                                      "zh_Hans_MO", "zh_Hans_SG", "zh_Hant", "zh_Hant_HK", "zh_Hant_MO", "zh_Hant_TW"};
    return identifiers.contains(localeIdentifier);
}

std::shared_ptr<DVYUserAvatarView> DVYUserAvatarView::avatarViewWithFrame(vorn::ui::Rect frame) {
    return avatarViewWithFrame(frame, isCJKLocale(vorn::DSLocale::currentLocaleIdentifier()) ? 1 : 0);
}

std::shared_ptr<DVYUserAvatarView> DVYUserAvatarView::avatarViewWithFrame(vorn::ui::Rect frame, int style) {
    if (style == 0) return DVYUserAvatarViewWithPQMonogrammer::make(frame);
    if (style == 1) return DVYUserAvatarViewWithPQAvatarView::make(frame);
    return nullptr;
}

double DVYUserAvatarView::monogramDiameter() const {
    if (!diameterSet_) return 0;
    return std::min(bounds().width(), bounds().height());
}

void DVYUserAvatarView::setMonogramDiameter(double diameter) {
    if (diameterSet_ && diameter == monogramDiameter_) return;
    diameterSet_ = true;
    monogramDiameter_ = diameter;
    updateMonogram();
}

void DVYUserAvatarView::setContacts(std::vector<std::shared_ptr<vorn::contacts::Contact>> contacts) {
    if (contacts != contacts_) contacts_ = std::move(contacts);
    updateMonogram();  // an equal list is drawn again
}

vorn::ui::Size DVYUserAvatarView::sizeThatFits(vorn::ui::Size) const {
    const double d = diameterSet_ ? monogramDiameter_ : 0;
    return {d, d};
}
