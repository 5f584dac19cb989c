// One message ready to be written to a service: the property key and value,
// the message type of the target side, its name and the line to log.
//
//   auto report = DGHIDServiceReport::reportWithType(7, "LumbrelMessage", Value(bytes), "Send <Tip State> ...");
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace digitra {

class DGHIDServiceReport {
public:
    // Null when the key or the log is missing, or the value is null.
    static std::shared_ptr<DGHIDServiceReport> reportWithType(std::uint32_t type, const std::string& key,
                                                              vorn::Value value, const std::string& log);
    DGHIDServiceReport(std::uint32_t type, std::string key, vorn::Value value, std::string log);

    std::uint32_t type() const { return type_; }
    const std::string& key() const { return key_; }
    const vorn::Value& value() const { return value_; }
    const std::string& log() const { return log_; }
    std::string typeDescription() const;
    void setTypeDescription(const std::string& name);
    std::string debugText() const;
    std::shared_ptr<DGHIDServiceReport> copy() const;
    bool isEqualToReport(const DGHIDServiceReport& other) const;

private:
    std::uint32_t type_;
    std::string key_;
    vorn::Value value_;
    std::string log_;
    mutable std::mutex mutex_;  // the name may be set on one queue and read on another
    std::string typeDescription_;
};

}  // namespace digitra
