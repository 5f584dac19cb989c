#include "DeviceServices/DSDisplayLayoutMonitor.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "KIP/SystemNotificationCenter.h"

namespace vorn {

DSDisplayLayout DSDisplayLayoutMonitor::layoutFromState() {
    DSDisplayLayout layout;
    auto state = DSDeviceState::read();
    if (const auto* elements = state.array(kDSSceneLayoutKey))
        for (const auto& item : *elements) {
            const auto* d = item.asDictionary();
            if (!d) continue;
            DSDisplayLayoutElement element;
            element.identifier = d->string(kDSLayoutElementIdentifierKey).value_or("");
            element.bundleIdentifier = d->string(kDSLayoutElementBundleIdentifierKey).value_or(element.identifier);
            element.layoutRole = std::uint64_t(std::max<std::int64_t>(0, d->integer(kDSLayoutElementRoleKey)));
            layout.elements.push_back(std::move(element));
        }
    return layout;
}

Expected<std::unique_ptr<DSDisplayLayoutMonitor>> DSDisplayLayoutMonitor::make(Configuration configuration) {
    std::unique_ptr<DSDisplayLayoutMonitor> monitor(new DSDisplayLayoutMonitor());
    monitor->configuration_ = std::move(configuration);
    auto* raw = monitor.get();
    auto token = SystemNotificationCenter::shared().registerObserver(kDSSceneLayoutNotificationName, nullptr,
                                                                     [raw](const SystemNotification&) {
                                                                         if (raw->configuration_.transitionHandler)
                                                                             raw->configuration_.transitionHandler(layoutFromState());
                                                                     });
    if (!token) return makeUnexpected(token.error());
    monitor->token_ = *token;
    return monitor;
}

DSDisplayLayoutMonitor::~DSDisplayLayoutMonitor() { invalidate(); }

void DSDisplayLayoutMonitor::invalidate() {
    if (token_ != -1) (void)SystemNotificationCenter::shared().cancel(token_);
    token_ = -1;
    configuration_.transitionHandler = nullptr;
}

}  // namespace vorn
