#include "PUPOpenApplicationProvider_Vorn.h"

#include "PUPLoginStatePropertyProvider.h"

#include "DeviceServices/DSConstants.h"
#include "Foundation/Assert.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKWebClipBundleIdentifier.h"

#include <algorithm>

PUPOpenApplicationProvider_Vorn::PUPOpenApplicationProvider_Vorn(std::function<bool()> isLoginWindowUserCurrent)
    : PUPDevicePropertyProvider(vorn::Value(vorn::Array{})), isLoginWindowUserCurrent_(std::move(isLoginWindowUserCurrent)) {}

PUPOpenApplicationProvider_Vorn::~PUPOpenApplicationProvider_Vorn() { endUpdating(); }

std::string PUPOpenApplicationProvider_Vorn::key() const { return OVKDeviceAllOpenApplicationsKey; }

void PUPOpenApplicationProvider_Vorn::beginUpdating() {
    if (observing_) return;
    auto configuration = vorn::DSDisplayLayoutMonitor::configurationForDefaultMainDisplayMonitor();
    configuration.userInteractivePriority = true;
    auto weak = weak_from_this();
    configuration.transitionHandler = [weak](const vorn::DSDisplayLayout& layout) {
        onMainThread([weak, layout] {
            if (auto self = std::static_pointer_cast<PUPOpenApplicationProvider_Vorn>(weak.lock())) self->displayLayoutDidChange(layout);
        });
    };
    if (auto monitor = vorn::DSDisplayLayoutMonitor::make(std::move(configuration))) layoutMonitor_ = std::move(*monitor);
    else log().error("Unable to monitor the display layout: %{public}@", monitor.error().description());
    std::optional<vorn::Error> error;
    transitionToken_ = registerSystemNotification(vorn::kDSSubstantialTransitionNotificationName, [weak](const vorn::SystemNotification&) {
        onMainThread([weak] {
            if (auto self = std::static_pointer_cast<PUPOpenApplicationProvider_Vorn>(weak.lock())) self->frontmostApplicationDidChange();
        });
    }, error);
    observing_ = true;
    updateApps();
}

void PUPOpenApplicationProvider_Vorn::endUpdating() {
    if (!observing_) return;
    if (layoutMonitor_) layoutMonitor_->invalidate();
    layoutMonitor_.reset();
    cancelSystemNotification(transitionToken_);
    observing_ = false;
}

void PUPOpenApplicationProvider_Vorn::frontmostApplicationDidChange() { updateApps(); }

void PUPOpenApplicationProvider_Vorn::displayLayoutDidChange(const vorn::DSDisplayLayout&) { updateApps(); }

void PUPOpenApplicationProvider_Vorn::updateApps() {
    updateAppsWithLayout(layoutMonitor_ ? layoutMonitor_->currentLayout() : vorn::DSDisplayLayoutMonitor::layoutFromState());
}

void PUPOpenApplicationProvider_Vorn::updateAppsWithLayout(const vorn::DSDisplayLayout& layout) {
    bool loginWindow = isLoginWindowUserCurrent_ ? isLoginWindowUserCurrent_()
                                                 : PUPLoginStatePropertyProvider::platformLoginWindowUserIsCurrent();
    if (loginWindow) return updateProperties(std::string(kPUPLoginWindowBundleIdentifier), std::nullopt, std::nullopt, std::nullopt);
    // What was on screen before the lock stays.
    if (isLockedWithLayout(layout)) return;
    auto primary = bundleIdentifierFromLayoutElement(layoutElementForRole(layout, Primary));
    auto secondary = bundleIdentifierFromLayoutElement(layoutElementForRole(layout, Secondary));
    auto pip = bundleIdentifierFromLayoutElement(layoutElementForRole(layout, PictureInPicture));
    auto floating = bundleIdentifierFromLayoutElement(layoutElementForRole(layout, Floating));
    if (!secondary) std::swap(secondary, floating);
    updateProperties(primary, secondary, pip, floating);
}

void PUPOpenApplicationProvider_Vorn::updateProperties(std::optional<std::string> primary, std::optional<std::string> secondary,
                                                       std::optional<std::string> pip, std::optional<std::string> floating) {
    std::vector<std::string> all;
    for (const auto* identifier : {&primary, &secondary, &floating, &pip})
        if (*identifier && std::find(all.begin(), all.end(), **identifier) == all.end()) all.push_back(**identifier);
    if (all != allOpenBundleIDs_) {
        allOpenBundleIDs_ = all;
        vorn::Array list;
        for (const auto& identifier : all) list.emplace_back(identifier);
        setValue(std::move(list));
    }
    VORN_ASSERT(std::dynamic_pointer_cast<PUPPrimaryApplicationProvider_Vorn>(primaryAppProvider_), "expected %@, got %@",
                "PUPPrimaryApplicationProvider_Vorn", primaryAppProvider_->key());
    VORN_ASSERT(std::dynamic_pointer_cast<PUPSecondaryApplicationProvider_Vorn>(secondaryAppProvider_), "expected %@, got %@",
                "PUPSecondaryApplicationProvider_Vorn", secondaryAppProvider_->key());
    primaryAppProvider_->setValue(primary ? vorn::Value(*primary) : vorn::Value());
    secondaryAppProvider_->setValue(secondary ? vorn::Value(*secondary) : vorn::Value());
}

std::optional<vorn::DSDisplayLayoutElement> PUPOpenApplicationProvider_Vorn::layoutElementForRole(const vorn::DSDisplayLayout& layout,
                                                                                                  std::uint64_t role) {
    for (const auto& element : layout.elements)
        if (element.layoutRole == role) return element;
    return std::nullopt;
}

std::optional<std::string> PUPOpenApplicationProvider_Vorn::webClipBundleIdentifierFromIdentifier(const std::string& identifier) {
    auto clip = OVKWebClipBundleIdentifier::bundleIdentifierByLocatingWebClipBundleIdentifierInString(identifier);
    if (!clip) return std::nullopt;
    return clip->stringValue();
}

std::optional<std::string> PUPOpenApplicationProvider_Vorn::bundleIdentifierFromLayoutElement(
    const std::optional<vorn::DSDisplayLayoutElement>& element) {
    if (!element) return std::nullopt;
    if (auto clip = webClipBundleIdentifierFromIdentifier(element->identifier)) return clip;
    if (element->identifier.rfind(kPUPHomeScreenBundleIdentifier, 0) == 0) return std::string(kPUPHomeScreenBundleIdentifier);
    if (element->bundleIdentifier.empty()) return std::nullopt;
    return element->bundleIdentifier;
}

bool PUPOpenApplicationProvider_Vorn::isLockedWithLayout(const vorn::DSDisplayLayout& layout) {
    return std::any_of(layout.elements.begin(), layout.elements.end(),
                       [](const auto& e) { return e.identifier == vorn::kDSLockScreenElementIdentifier; });
}
