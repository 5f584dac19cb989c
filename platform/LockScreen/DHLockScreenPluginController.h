// The protocol of a lock-screen plug-in's principal class: the host makes it
// with its plain constructor, activates it with a context, asks for its
// priority, view controller and appearance, and shows that controller's view
// full screen on the lock screen.
//
//   class MyLock : public vorn::ui::ViewController, public DHLockScreenPluginController,
//                  public DHLockScreenPluginViewController { ... };
//   DH_REGISTER_LOCK_SCREEN_PLUGIN(MyLock)
//
// Everything runs on the main thread.
#pragma once

#include "LockScreen/DHLockScreenPluginActivationContext.h"
#include "LockScreen/DHLockScreenPluginAgent.h"
#include "LockScreen/DHLockScreenPluginMutableAppearanceContext.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vorn::ui {
class ViewController;
}

class DHLockScreenPluginController {
public:
    virtual ~DHLockScreenPluginController() = default;
    virtual void pluginWillActivateWithContext(const DHLockScreenPluginActivationContext& context) = 0;
    virtual void pluginDidDeactivateWithContext(const DHLockScreenPluginActivationContext&) {}
    virtual std::int64_t pluginPriority() { return 0; }
    virtual std::shared_ptr<vorn::ui::ViewController> pluginViewController() = 0;
    virtual std::shared_ptr<DHLockScreenPluginMutableAppearanceContext> pluginAppearance() {
        return std::make_shared<DHLockScreenPluginMutableAppearanceContext>();
    }
    virtual bool pluginAnimatesAppearanceTransition(bool /*appearing*/) { return false; }
    virtual void setPluginAgent(std::weak_ptr<DHLockScreenPluginAgent> agent) = 0;
    virtual std::shared_ptr<DHLockScreenPluginAgent> pluginAgent() const = 0;
};

// Principal classes of lock-screen bundles by name; one per process.
class DHLockScreenPluginRegistry {
public:
    using Factory = std::function<std::shared_ptr<DHLockScreenPluginController>()>;
    static DHLockScreenPluginRegistry& shared();
    void registerClass(const std::string& name, Factory factory);
    std::shared_ptr<DHLockScreenPluginController> make(const std::string& name) const;  // nullptr when unknown

private:
    mutable std::mutex mutex_;
    std::map<std::string, Factory> factories_;
};

#define DH_REGISTER_LOCK_SCREEN_PLUGIN(Class)                                                                  \
    namespace {                                                                                                 \
    [[maybe_unused]] const bool Class##_dhRegistered = [] {                                                     \
        DHLockScreenPluginRegistry::shared().registerClass(#Class, [] { return std::make_shared<Class>(); });   \
        return true;                                                                                            \
    }();                                                                                                        \
    }
