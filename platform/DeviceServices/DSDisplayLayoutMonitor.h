// The scene services' display-layout monitor for the main display: the
// current layout (State.plist "SceneLayout": elements with an identifier, a
// bundle identifier and a layout role) and a transition handler called on the
// main run loop whenever the layout is posted as changed
// (kDSSceneLayoutNotificationName).
//
//   DSDisplayLayoutMonitor::Configuration configuration;
//   configuration.transitionHandler = [](const DSDisplayLayout& layout) { ... };
//   auto monitor = DSDisplayLayoutMonitor::make(std::move(configuration));
//   monitor->currentLayout();
//   monitor->invalidate();
//
// Main thread only.
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct DSDisplayLayoutElement {
    std::string identifier;
    std::string bundleIdentifier;
    std::uint64_t layoutRole = 0;
};

struct DSDisplayLayout {
    std::vector<DSDisplayLayoutElement> elements;
};

class DSDisplayLayoutMonitor {
public:
    struct Configuration {
        bool userInteractivePriority = false;
        std::function<void(const DSDisplayLayout&)> transitionHandler;
    };
    static Configuration configurationForDefaultMainDisplayMonitor() { return {}; }
    static Expected<std::unique_ptr<DSDisplayLayoutMonitor>> make(Configuration configuration);
    ~DSDisplayLayoutMonitor();
    DSDisplayLayoutMonitor(const DSDisplayLayoutMonitor&) = delete;
    DSDisplayLayoutMonitor& operator=(const DSDisplayLayoutMonitor&) = delete;

    static DSDisplayLayout layoutFromState();
    DSDisplayLayout currentLayout() const { return layoutFromState(); }
    void invalidate();

private:
    DSDisplayLayoutMonitor() = default;
    Configuration configuration_;
    std::int32_t token_ = -1;
};

}  // namespace vorn
