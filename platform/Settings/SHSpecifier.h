// One row (or group) of a settings list: a name, a cell type, an identifier,
// a target with a value getter, a detail pane class, a button action and a
// property table (footer text, cell class, enabled, header view class, radio group).
//
//   auto group = SHSpecifier::groupSpecifierWithName("Classes");
//   auto row = SHSpecifier::preferenceSpecifierNamed("Join Classes", weak_from_this(), nullptr,
//       [this](SHSpecifier&) { return vorn::Value(autoAttendDescription()); },
//       "PUPDeviceControlSettingViewController", SHLinkListCell, nullptr);
//   group->setProperty(vorn::Value("Footer text"), SHFooterTextGroupKey);
//
// Main thread only. The target is held weakly: a getter of a target that is
// gone is not called.
#pragma once

#include "Foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Cell types, with the settings host's codes.
enum SHCellType : int {
    SHGroupCell = 0,
    SHLinkCell = 1,       // opens its detail pane
    SHLinkListCell = 2,   // shows its getter's value and opens its detail pane
    SHListItemCell = 3,   // a plain row
    SHTitleValueCell = 4,
    SHSwitchCell = 6,
    SHButtonCell = 13,    // calls its button action
};

inline constexpr const char* SHFooterTextGroupKey = "footerText";
inline constexpr const char* SHCellClassKey = "cellClass";
inline constexpr const char* SHEnabledKey = "enabled";
inline constexpr const char* SHHeaderCellClassGroupKey = "headerCellClass";
inline constexpr const char* SHIsRadioGroupKey = "isRadioGroup";
inline constexpr const char* SHRadioGroupCheckedSpecifierKey = "radioGroupCheckedSpecifier";

class SHSpecifier : public std::enable_shared_from_this<SHSpecifier> {
public:
    using Getter = std::function<vorn::Value(SHSpecifier&)>;
    using Setter = std::function<void(const vorn::Value&, SHSpecifier&)>;
    using Action = std::function<void(SHSpecifier&)>;

    static std::shared_ptr<SHSpecifier> emptyGroupSpecifier();
    static std::shared_ptr<SHSpecifier> groupSpecifierWithName(const std::string& name);
    // `detail` names a registered controller class; `edit` is unused by the host (no edit panes).
    static std::shared_ptr<SHSpecifier> preferenceSpecifierNamed(const std::string& name, std::weak_ptr<void> target,
                                                                 Setter set, Getter get, const std::string& detail,
                                                                 int cell, std::nullptr_t edit);

    SHSpecifier(std::string name, int cellType);

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int cellType() const { return cellType_; }
    const std::string& identifier() const { return identifier_.empty() ? name_ : identifier_; }
    void setIdentifier(const std::string& identifier) { identifier_ = identifier; }
    const std::string& detailControllerClass() const { return detail_; }
    bool isGroup() const { return cellType_ == SHGroupCell; }

    // The getter's value (nothing without a getter or a living target).
    std::optional<vorn::Value> performGetter();
    void performSetter(const vorn::Value& value);
    void setButtonAction(Action action) { buttonAction_ = std::move(action); }
    bool performButtonAction();

    const vorn::Value* propertyForKey(const std::string& key) const;
    void setProperty(vorn::Value value, const std::string& key);
    void removePropertyForKey(const std::string& key);
    // The radio group's checked row.
    std::shared_ptr<SHSpecifier> checkedSpecifier() const { return checked_.lock(); }
    void setCheckedSpecifier(const std::shared_ptr<SHSpecifier>& row) { checked_ = row; }
    bool isEnabled() const;          // SHEnabledKey, default YES
    bool isRadioGroup() const;
    std::string footerText() const;  // SHFooterTextGroupKey
    std::string cellClass() const;   // SHCellClassKey
    std::string headerCellClass() const;

    vorn::Value userInfo;

private:
    std::string name_;
    int cellType_;
    std::string identifier_;
    std::weak_ptr<void> target_;
    bool hasTarget_ = false;
    Setter setter_;
    Getter getter_;
    std::string detail_;
    Action buttonAction_;
    std::map<std::string, vorn::Value> properties_;
    std::weak_ptr<SHSpecifier> checked_;
};
