#include "PUPDeviceControlSettingViewController.h"

#include "OrvelleSettingsViewController.h"
#include "PUPLocalizedText.h"
#include "Settings/SHClassRegistry.h"

PUPDeviceControlSettingViewController::PUPDeviceControlSettingViewController() { setTitle(PUPLocalizedString("Join Classes")); }

std::shared_ptr<OrvelleSettingsViewController> PUPDeviceControlSettingViewController::parentPane() const {
    return std::dynamic_pointer_cast<OrvelleSettingsViewController>(parentController());
}

std::vector<std::shared_ptr<SHSpecifier>> PUPDeviceControlSettingViewController::specifiers() {
    if (hasCachedSpecifiers()) return cachedSpecifiers();
    mGroupSpecifier = SHSpecifier::emptyGroupSpecifier();
    mGroupSpecifier->setProperty(vorn::Value(true), SHIsRadioGroupKey);
    mAutomaticSpecifier = SHSpecifier::preferenceSpecifierNamed(PUPLocalizedString("Automatically"), {}, nullptr, nullptr, "", SHListItemCell, nullptr);
    mManualSpecifier = SHSpecifier::preferenceSpecifierNamed(PUPLocalizedString("Manually"), {}, nullptr, nullptr, "", SHListItemCell, nullptr);
    setCachedSpecifiers({mGroupSpecifier, mAutomaticSpecifier, mManualSpecifier});
    updateGroupSpecifierProperties();
    return cachedSpecifiers();
}

void PUPDeviceControlSettingViewController::updateGroupSpecifierProperties() {
    if (!mGroupSpecifier) return;
    auto parent = parentPane();
    const bool automatic = parent && parent->autoAssistEnabled().value_or(false);
    mGroupSpecifier->setCheckedSpecifier(automatic ? mAutomaticSpecifier : mManualSpecifier);
    mGroupSpecifier->setProperty(
        vorn::Value(PUPLocalizedString(automatic ? "Teachers will be able to control your Vessa, without prompting, when you are in their class."
                                                 : "Classes will need to be joined before teachers can control your Vessa.")),
        SHFooterTextGroupKey);
}

void PUPDeviceControlSettingViewController::didSelectRow(vorn::ui::TableView& table, vorn::ui::IndexPath indexPath) {
    SHListController::didSelectRow(table, indexPath);
    auto row = specifierAtIndex(indexForIndexPath(indexPath));
    if (!row || row->isGroup()) return;
    if (auto parent = parentPane()) parent->setAutoAssistEnabled(row == mAutomaticSpecifier);
    updateGroupSpecifierProperties();
    reloadSpecifier(mGroupSpecifier);
}

SH_REGISTER_CONTROLLER_CLASS(PUPDeviceControlSettingViewController)
