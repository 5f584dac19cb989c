// One teacher feature's permission: "Always" (1), "Ask" (3) or "Never" (0).
// The feature is the identifier of the row that opened the pane; the value
// is read and changed through the parent root pane. The pane follows the
// parent's permission notices and closes when the feature stops being modifiable.
#pragma once

#include "Foundation/NotificationCenter.h"
#include "Settings/SHListController.h"

class OrvelleSettingsViewController;

class PUPPermissionsViewController : public SHListController {
public:
    PUPPermissionsViewController();
    ~PUPPermissionsViewController() override;

    std::vector<std::shared_ptr<SHSpecifier>> specifiers() override;
    void viewDidLoad() override;
    void updateGroupSpecifierProperties();
    void didSelectRow(vorn::ui::TableView& table, vorn::ui::IndexPath indexPath) override;
    void permissionsDidChange();
    std::optional<std::string> featureDescriptionWithSelectedSpecifier(const std::shared_ptr<SHSpecifier>& specifier) const;
    std::string feature() const;

private:
    std::shared_ptr<OrvelleSettingsViewController> parentPane() const;

    std::shared_ptr<SHSpecifier> mGroupSpecifier;
    std::shared_ptr<SHSpecifier> mEnabledSpecifier;
    std::shared_ptr<SHSpecifier> mAskSpecifier;
    std::shared_ptr<SHSpecifier> mDisabledSpecifier;
    vorn::NotificationCenter::ObserverToken observer_;
};
