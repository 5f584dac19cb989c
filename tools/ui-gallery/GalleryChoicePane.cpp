#include "GalleryChoicePane.h"

#include "GalleryPaneController.h"
#include "Settings/SHClassRegistry.h"

using namespace vorn::ui;

std::vector<std::shared_ptr<SHSpecifier>> GalleryChoicePane::specifiers() {
    if (hasCachedSpecifiers()) return cachedSpecifiers();
    setTitle(specifier() ? specifier()->name() : "Choice");
    group_ = SHSpecifier::emptyGroupSpecifier();
    group_->setProperty(vorn::Value(true), SHIsRadioGroupKey);
    std::vector<std::shared_ptr<SHSpecifier>> rows{group_};
    for (const char* name : {"Always", "Ask", "Never"})
        rows.push_back(SHSpecifier::preferenceSpecifierNamed(name, {}, nullptr, nullptr, "", SHListItemCell, nullptr));
    auto parent = std::dynamic_pointer_cast<GalleryPaneController>(parentController());
    std::string current = parent ? parent->choice() : "Ask";
    for (auto& r : rows)
        if (r->name() == current) group_->setCheckedSpecifier(r);
    setCachedSpecifiers(rows);
    updateFooter();
    return rows;
}

void GalleryChoicePane::updateFooter() {
    auto checked = group_->checkedSpecifier();
    std::string name = checked ? checked->name() : "";
    group_->setProperty(vorn::Value(name == "Always" ? "Teachers may do this without asking."
                                    : name == "Ask" ? "You will be asked each time."
                                                    : "Teachers can never do this."),
                        SHFooterTextGroupKey);
}

void GalleryChoicePane::didSelectRow(TableView& table, IndexPath indexPath) {
    SHListController::didSelectRow(table, indexPath);
    auto chosen = specifierAtIndex(indexForIndexPath(indexPath));
    if (auto parent = std::dynamic_pointer_cast<GalleryPaneController>(parentController()); parent && chosen)
        parent->setChoice(chosen->name());
    updateFooter();
    reloadSpecifier(group_);
}

SH_REGISTER_CONTROLLER_CLASS(GalleryChoicePane)
