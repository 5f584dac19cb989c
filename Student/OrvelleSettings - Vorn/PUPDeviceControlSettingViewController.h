// "Join Classes": whether teachers may take control without the student
// joining first ("Automatically") or only after ("Manually"). Reads and
// changes the value through its parent, the root pane.
#pragma once

#include "Settings/SHListController.h"

class OrvelleSettingsViewController;

class PUPDeviceControlSettingViewController : public SHListController {
public:
    PUPDeviceControlSettingViewController();
    std::vector<std::shared_ptr<SHSpecifier>> specifiers() override;
    void updateGroupSpecifierProperties();
    void didSelectRow(vorn::ui::TableView& table, vorn::ui::IndexPath indexPath) override;

private:
    std::shared_ptr<OrvelleSettingsViewController> parentPane() const;

    std::shared_ptr<SHSpecifier> mGroupSpecifier;
    std::shared_ptr<SHSpecifier> mAutomaticSpecifier;
    std::shared_ptr<SHSpecifier> mManualSpecifier;
};
