#include "PUPTaskOperationRegistry.h"

#include "PUPTaskOperation.h"

#include <map>
#include <mutex>

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, PUPTaskOperationRegistry::OperationClass, std::less<>> classes;
};
Registry& registry() {
    static Registry* instance = [] {
        static Registry r;
        return &r;
    }();
    return *instance;
}
}  // namespace

std::optional<std::string> PUPTaskOperationRegistry::operationClassNameForRequestClassName(
    std::string_view requestClassName) {
    constexpr std::string_view request = "Request";
    if (!requestClassName.ends_with(request)) return std::nullopt;
    if (!requestClassName.starts_with("OVK") && !requestClassName.starts_with("RKM")) return std::nullopt;
    std::string name(requestClassName);
    name.replace(name.rfind(request), request.size(), "Operation");
    return "PUP" + name.substr(3);
}

const PUPTaskOperationRegistry::OperationClass* PUPTaskOperationRegistry::operationClassNamed(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : &it->second;
}

const PUPTaskOperationRegistry::OperationClass* PUPTaskOperationRegistry::validationClassForRequest(
    const std::shared_ptr<vorn::Coding>& request) {
    if (!request) return nullptr;
    // The one request the naming rule sends astray: its rule-named operation would refuse it.
    if (request->className() == "RKMFetchApplicationsRequest") return operationClassNamed("PUPFetchInstalledApplicationsOperation");
    auto name = operationClassNameForRequestClassName(request->className());
    return name ? operationClassNamed(*name) : nullptr;
}

bool PUPTaskOperationRegistry::registerOperationClass(OperationClass operationClass) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto name = operationClass.name;
    return r.classes.emplace(std::move(name), std::move(operationClass)).second;
}
