// A radio list: one of three rows is marked; the footer says which.
#pragma once

#include "Settings/SHListController.h"

class GalleryChoicePane : public SHListController {
public:
    std::vector<std::shared_ptr<SHSpecifier>> specifiers() override;
    void didSelectRow(vorn::ui::TableView& table, vorn::ui::IndexPath indexPath) override;

private:
    void updateFooter();
    std::shared_ptr<SHSpecifier> group_;
};
