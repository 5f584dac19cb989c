// The screenshot service's side of OVKScreenshotService.h: a KIP listener on
// OVKScreenshotServiceBundleIdentifier that takes only peers holding the
// access entitlement and answers the check-in, screenshots (captured, scaled
// to fit the asked size, PNG), the date and installed applications (from the
// device state, with generated icons). A PNG that would not fit in one
// message is refused with OVKScreenshotServiceErrorImageTooLarge rather than
// dropped.
//
//   auto service = ScreenshotService::make();
//   if (auto error = service->resume()) ...
//
// Main thread only; requests are served one at a time on it.
#pragma once

#include "ScreenCapture.h"

#include "KIP/KIPListenerDelegate.h"

#include <memory>

namespace vorn {
class KIPExportedObject;
class KIPListener;
}  // namespace vorn

namespace vorn::screenshot {

class ScreenshotService : public KIPListenerDelegate, public std::enable_shared_from_this<ScreenshotService> {
public:
    static std::shared_ptr<ScreenshotService> make();
    ~ScreenshotService() override;
    std::optional<Error> resume();
    void invalidate();

    // One screenshot as the service answers it, for the bench and the tests.
    Expected<Data> screenshotPNG(double maxWidth, double maxHeight);
    std::uint64_t requestsRefused() const { return refused_; }
    std::string source() const { return capture_.source(); }

    bool shouldAcceptNewConnection(KIPListener& listener, const std::shared_ptr<KIPConnection>& connection) override;

private:
    ScreenshotService() = default;
    void exportOperations();

    ScreenCapture capture_;
    std::shared_ptr<KIPListener> listener_;
    std::shared_ptr<KIPExportedObject> exported_;
    std::uint64_t refused_ = 0;
};

// A square PNG icon of `side` pixels whose colour follows the bundle identifier.
Data generatedIconPNG(const std::string& bundleIdentifier, std::uint32_t side);

}  // namespace vorn::screenshot
