// The system edit menu: a bar of the standard actions (Cut, Copy, Paste,
// Select All, Delete) that the first responder can perform, shown above a
// target rectangle; a tap performs the action on the first responder and
// hides the menu.
//
//   // in a view or controller's view that can become first responder:
//   bool canPerformEditAction(EditAction a) const override { return a == EditAction::Copy; }
//   void performEditAction(EditAction a) override { Pasteboard::general().setString(...); }
//   EditMenu::shared().showMenu(*view, Rect(x, y - 20, 1, 1), true);
//
// Main thread only.
#pragma once

#include "Foundation/Value.h"
#include "UI/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::ui {

class View;

enum class EditAction { Cut, Copy, Paste, SelectAll, Delete };
const char* titleForEditAction(EditAction action);

class EditMenu {
public:
    static EditMenu& shared();
    // Shows the actions the first responder can perform; nothing when it can perform none.
    bool showMenu(View& targetView, const Rect& targetRect, bool animated);
    void hideMenu(bool animated);
    bool isMenuVisible() const;
    std::vector<EditAction> shownActions() const { return actions_; }
    void perform(EditAction action);  // as a tap on its item does

private:
    std::shared_ptr<View> bar_;
    std::vector<EditAction> actions_;
};

// The general pasteboard of this process: items by type ("public.utf8-plain-text", "public.png", ...).
class Pasteboard {
public:
    static Pasteboard& general();
    void setItems(std::vector<std::pair<std::string, Data>> items);
    const std::vector<std::pair<std::string, Data>>& items() const { return items_; }
    void setString(const std::string& text);
    std::optional<std::string> string() const;
    std::size_t changeCount() const { return changes_; }

private:
    std::vector<std::pair<std::string, Data>> items_;
    std::size_t changes_ = 0;
};

}  // namespace vorn::ui
