#include "PUPPermissionsViewController.h"

#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleSettingsViewController.h"
#include "PUPLocalizedText.h"
#include "Settings/SHClassRegistry.h"
#include "UI/NavigationController.h"

#include <array>
#include <map>

PUPPermissionsViewController::PUPPermissionsViewController() = default;

PUPPermissionsViewController::~PUPPermissionsViewController() { vorn::NotificationCenter::defaultCenter().removeObserver(observer_); }

std::shared_ptr<OrvelleSettingsViewController> PUPPermissionsViewController::parentPane() const {
    return std::dynamic_pointer_cast<OrvelleSettingsViewController>(parentController());
}

std::string PUPPermissionsViewController::feature() const { return specifier() ? specifier()->identifier() : std::string(); }

void PUPPermissionsViewController::viewDidLoad() {
    SHListController::viewDidLoad();
    if (specifier()) setTitle(specifier()->name());
    std::weak_ptr<vorn::ui::ViewController> weak = weak_from_this();
    observer_ = vorn::NotificationCenter::defaultCenter().addObserver(OrvelleSettingsPermissionsDidChangeNotificationName, nullptr,
                                                                     [weak](const vorn::Notification&) {
                                                                         if (auto self = std::static_pointer_cast<PUPPermissionsViewController>(weak.lock()))
                                                                             self->permissionsDidChange();
                                                                     });
}

std::vector<std::shared_ptr<SHSpecifier>> PUPPermissionsViewController::specifiers() {
    if (hasCachedSpecifiers()) return cachedSpecifiers();
    mGroupSpecifier = SHSpecifier::emptyGroupSpecifier();
    mGroupSpecifier->setProperty(vorn::Value(true), SHIsRadioGroupKey);
    auto row = [](const char* key) { return SHSpecifier::preferenceSpecifierNamed(PUPLocalizedString(key), {}, nullptr, nullptr, "", SHListItemCell, nullptr); };
    mEnabledSpecifier = row("Always");
    mAskSpecifier = row("Ask");
    mDisabledSpecifier = row("Never");
    setCachedSpecifiers({mGroupSpecifier, mEnabledSpecifier, mAskSpecifier, mDisabledSpecifier});
    updateGroupSpecifierProperties();
    return cachedSpecifiers();
}

void PUPPermissionsViewController::updateGroupSpecifierProperties() {
    if (!mGroupSpecifier) return;
    auto parent = parentPane();
    std::uint64_t value = parent ? parent->permissionsForFeature(feature()) : 0;
    auto marked = !(value & 1) ? mDisabledSpecifier : (value & 2) ? mAskSpecifier : mEnabledSpecifier;
    mGroupSpecifier->setCheckedSpecifier(marked);
    if (auto footer = featureDescriptionWithSelectedSpecifier(marked)) mGroupSpecifier->setProperty(vorn::Value(*footer), SHFooterTextGroupKey);
    else mGroupSpecifier->removePropertyForKey(SHFooterTextGroupKey);
}

std::optional<std::string> PUPPermissionsViewController::featureDescriptionWithSelectedSpecifier(const std::shared_ptr<SHSpecifier>& specifier) const {
    static const std::map<std::string, std::array<const char*, 3>> footers = {
        {KWFeatureOrvelleLockDeviceAllowed,
         {"Teachers are allowed to lock your Vessa.", "You will be asked the next time a teacher wants to lock your Vessa.",
          "Teachers can never lock your Vessa."}},
        {KWFeatureOrvelleScreenObservationAllowed,
         {"Teachers are allowed to Streva and view your screen.", "You will be asked the next time a teacher wants to Streva or view your screen.",
          "Teachers can never Streva or view your screen."}},
    };
    auto it = footers.find(feature());
    if (it == footers.end()) return std::nullopt;
    std::size_t column = specifier == mEnabledSpecifier ? 0 : specifier == mAskSpecifier ? 1 : 2;
    return PUPLocalizedString(it->second[column]);
}

void PUPPermissionsViewController::didSelectRow(vorn::ui::TableView& table, vorn::ui::IndexPath indexPath) {
    SHListController::didSelectRow(table, indexPath);
    auto row = specifierAtIndex(indexForIndexPath(indexPath));
    if (!row || row->isGroup()) return;
    std::uint64_t value = row == mAskSpecifier ? 3 : row == mEnabledSpecifier ? 1 : 0;
    if (auto parent = parentPane()) parent->setPermissions(value, feature());
    updateGroupSpecifierProperties();
    reloadSpecifier(mGroupSpecifier);
}

void PUPPermissionsViewController::permissionsDidChange() {
    auto parent = parentPane();
    if (!parent || !parent->modifiableForFeature(feature())) {
        if (auto* navigation = navigationController()) navigation->popViewController(true);
        return;
    }
    updateGroupSpecifierProperties();
    reloadSpecifier(mGroupSpecifier);
}

SH_REGISTER_CONTROLLER_CLASS(PUPPermissionsViewController)
