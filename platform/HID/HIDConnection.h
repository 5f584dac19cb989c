// A client connection of the event system (an application or daemon that
// reads events and filter properties). Filters only keep and print it.
#pragma once

#include <memory>
#include <string>

namespace vorn {

class HIDConnection {
public:
    HIDConnection(std::string name, int pid) : name_(std::move(name)), pid_(pid) {}
    static std::shared_ptr<HIDConnection> make(std::string name, int pid) {
        return std::make_shared<HIDConnection>(std::move(name), pid);
    }
    const std::string& name() const { return name_; }
    int pid() const { return pid_; }
    std::string description() const;  // "HIDConnection(<name>, pid <pid>)"

private:
    std::string name_;
    int pid_;
};

}  // namespace vorn
