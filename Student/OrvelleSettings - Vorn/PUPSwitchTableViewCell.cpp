#include "PUPSwitchTableViewCell.h"

using namespace vorn::ui;

PUPSwitchTableViewCell::PUPSwitchTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    switch_ = std::make_shared<Switch>();
    switch_->sizeToFit();
    switch_->addAction([this](Control&) {
        if (auto delegate = delegate_.lock()) delegate->switchCellValueDidChange(*this);
    }, ControlEvent::ValueChanged);
    setAccessoryView(switch_);
    setSelectionStyle(TableViewCellSelectionStyle::None);
}
