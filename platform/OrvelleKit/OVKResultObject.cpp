#include "OrvelleKit/OVKResultObject.h"

#include "Foundation/Immortal.h"

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    vorn::CodingClasses classes;
};

Registry& registry() {
    static vorn::Immortal<Registry> instance;  // registration may run during static init and exit
    return instance.value;
}

}  // namespace

vorn::CodingClasses OVKResultObject::registeredClasses() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes;
}

bool OVKResultObject::registerClass(std::string name, vorn::CodingFactory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.add(std::move(name), std::move(factory));
    return true;
}
