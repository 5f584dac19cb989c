#include "OrvelleKit/OVKResultObject.h"

#include "Foundation/Immortal.h"
#include "OrvelleKit/OVKClassRegistry.h"

namespace {

OVKClassRegistry& registry() {
    static vorn::Immortal<OVKClassRegistry> instance;  // registration may run during static init and exit
    return instance.value;
}

}  // namespace

vorn::CodingClasses OVKResultObject::registeredClasses() { return registry().classes(); }

bool OVKResultObject::registerClass(std::string name, vorn::CodingFactory factory) {
    return registry().add(std::move(name), std::move(factory));
}
