// A table row with an on/off switch as its accessory; tells its delegate of
// every change of the switch.
#pragma once

#include "UI/Switch.h"
#include "UI/TableViewCell.h"

class PUPSwitchTableViewCell;

class PUPSwitchTableViewCellDelegate {
public:
    virtual ~PUPSwitchTableViewCellDelegate() = default;
    virtual void switchCellValueDidChange(PUPSwitchTableViewCell& cell) = 0;
};

class PUPSwitchTableViewCell : public vorn::ui::TableViewCell {
public:
    PUPSwitchTableViewCell(vorn::ui::TableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<vorn::ui::Switch>& switchControl() const { return switch_; }
    void setDelegate(std::weak_ptr<PUPSwitchTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    std::shared_ptr<vorn::ui::Switch> switch_;
    std::weak_ptr<PUPSwitchTableViewCellDelegate> delegate_;
};
