// A plain row of multi-line small text (the expired-certificate messages).
#pragma once

#include "Settings/SHTableCell.h"

class PUPLabelTableViewCell : public SHTableCell {
public:
    PUPLabelTableViewCell(vorn::ui::TableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<SHSpecifier> specifier = nullptr);

    std::string labelText() const;
    void setLabelText(const std::string& text);
    void layoutSubviews() override;
};
