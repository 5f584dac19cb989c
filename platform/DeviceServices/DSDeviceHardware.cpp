#include "DeviceServices/DSDeviceHardware.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceSettings.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/Immortal.h"
#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

namespace vorn {

namespace {

const Logger& hardwareLog() {
    static const Logger log("com.quorvin.deviceservices", "Battery");
    return log;
}

std::optional<std::string> firstLine(const std::string& path) {
    auto data = readFile(path, 4096);
    if (!data) return std::nullopt;
    std::string text(data->begin(), data->end());
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) text.pop_back();
    return text;
}

std::optional<std::string> batteryFolder() {
    std::error_code ec;
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(DSDeviceSettings::powerSupplyPath(), ec))
        folders.push_back(entry.path().string());
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders)
        if (firstLine(folder + "/type") == std::optional<std::string>("Battery")) return folder;
    return std::nullopt;
}

}  // namespace

DSDeviceHardware& DSDeviceHardware::current() {
    static Immortal<DSDeviceHardware> device;  // lives for the process
    return device.value;
}

std::string DSDeviceHardware::model() const {
    return DSDeviceState::read().string(kDSModelKey).value_or("Vessa");
}

void DSDeviceHardware::setBatteryMonitoringEnabled(bool enabled) {
    if (enabled == monitoring_) return;
    monitoring_ = enabled;
    poll_.cancel();
    if (!enabled) {
        // Off reads as unknown; the next start begins from there.
        level_ = -1.0f;
        state_ = 0;
        return;
    }
    readBattery();
    poll_ = RunLoop::main().every(kBatteryPollInterval, [this] { readBattery(); });
}

void DSDeviceHardware::readBattery() {
    float level = -1.0f;
    std::uint64_t state = 0;
    if (auto folder = batteryFolder()) {
        level = level_;
        if (auto capacity = firstLine(*folder + "/capacity")) {
            int percent = -1;
            auto [end, error] = std::from_chars(capacity->data(), capacity->data() + capacity->size(), percent);
            if (error == std::errc() && end == capacity->data() + capacity->size() && percent >= 0 && percent <= 100) {
                level = float(percent) / 100.0f;
                loggedMalformed_ = false;
            } else if (!loggedMalformed_) {
                loggedMalformed_ = true;
                hardwareLog().error("Ignoring malformed battery capacity in %{public}@", *folder);
            }
        }
        auto status = firstLine(*folder + "/status").value_or("");
        state = status == "Discharging" ? 1 : status == "Charging" ? 2 : status == "Full" ? 3 : 0;
    }
    bool levelChanged = level != level_, stateChanged = state != state_;
    level_ = level;
    state_ = state;
    auto& center = NotificationCenter::defaultCenter();
    if (levelChanged) center.post(kDSBatteryLevelDidChangeNotification, this);
    if (stateChanged) center.post(kDSBatteryStateDidChangeNotification, this);
}

}  // namespace vorn
