#include "LockScreen/DHLockScreenPluginController.h"

DHLockScreenPluginRegistry& DHLockScreenPluginRegistry::shared() {
    static DHLockScreenPluginRegistry registry;
    return registry;
}

void DHLockScreenPluginRegistry::registerClass(const std::string& name, Factory factory) {
    std::lock_guard lock(mutex_);
    factories_[name] = std::move(factory);
}

std::shared_ptr<DHLockScreenPluginController> DHLockScreenPluginRegistry::make(const std::string& name) const {
    Factory f;
    {
        std::lock_guard lock(mutex_);
        auto it = factories_.find(name);
        if (it == factories_.end()) return nullptr;
        f = it->second;
    }
    return f();
}
