// The platform's Bluetooth bundle: the localised texts of the Bluetooth alerts,
// looked up by key. The development-language table is built in; setTable()
// puts a translated table in front of it.
//
//   std::string title = BluetoothBundle::shared().localizedString("PAIRING_TITLE");
#pragma once

#include <map>
#include <string>

namespace vorn {

class BluetoothBundle {
public:
    static BluetoothBundle& shared();
    // The text of `key`, or the key itself when no table has it.
    std::string localizedString(const std::string& key) const;
    void setTable(std::map<std::string, std::string> table) { overrides_ = std::move(table); }

private:
    BluetoothBundle();
    std::map<std::string, std::string> builtIn_;
    std::map<std::string, std::string> overrides_;
};

}  // namespace vorn
