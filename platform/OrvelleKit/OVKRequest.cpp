#include "OrvelleKit/OVKRequest.h"

#include "Foundation/Immortal.h"
#include "OrvelleKit/OVKClassRegistry.h"

namespace {

OVKClassRegistry& registry() {
    static vorn::Immortal<OVKClassRegistry> instance;  // registration may run during static init and exit
    return instance.value;
}

}  // namespace

vorn::CodingClasses OVKRequest::registeredClasses() { return registry().classes(); }

bool OVKRequest::registerClass(std::string name, vorn::CodingFactory factory) {
    return registry().add(std::move(name), std::move(factory));
}
