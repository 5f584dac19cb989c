// OrvelleKit's screenshot service: a separate process (platform/hosts/
// screenshothost) under the KIP name OVKScreenshotServiceBundleIdentifier. It
// answers only a peer holding "com.quorvin.OrvelleKit.ScreenshotService-access",
// and a client trusts it only when its executable holds
// "com.quorvin.OrvelleKit.ScreenshotService" (checked at check-in, before any
// request goes out). Two interfaces on one connection:
//
//   OVKScreenshotServiceInterface (inherits OVKInternetDateFetching):
//     fetchScreenshotDataWithMaximumSizeInPixels(width, height) -> PNG data no larger than that
//   OVKApplicationInfoServiceInterface:
//     fetchApplicationWithDescriptor(descriptor) -> the installed application, with its icons
//
//   auto service = OVKScreenshotServiceConnection::make();
//   service->fetchScreenshotDataWithMaximumSizeInPixels(400, 300, [](auto png, auto error) { ... });
//   service->invalidate();
//
// Replies come on the main thread, exactly once each; a connection that cannot
// be made or trusted answers with its error. Main thread only.
#pragma once

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKInternetDateFetching.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
class TrustedServiceConnection;
}

inline constexpr const char* kOVKScreenshotServiceAccessEntitlement = "com.quorvin.OrvelleKit.ScreenshotService-access";
inline constexpr const char* kOVKScreenshotServiceEntitlement = "com.quorvin.OrvelleKit.ScreenshotService";
inline constexpr const char* OVKScreenshotServiceErrorDomain = "OVKScreenshotServiceErrorDomain";

// The service's operations and their keys.
inline constexpr const char* kOVKFetchScreenshotOperation = "fetchScreenshotDataWithMaximumSizeInPixels";
inline constexpr const char* kOVKFetchInternetDateOperation = "fetchInternetDate";
inline constexpr const char* kOVKFetchApplicationOperation = "fetchApplicationWithDescriptor";
inline constexpr const char* kOVKScreenshotWidthKey = "width";     // real, pixels
inline constexpr const char* kOVKScreenshotHeightKey = "height";   // real, pixels
inline constexpr const char* kOVKScreenshotDataKey = "imageData";  // PNG
inline constexpr const char* kOVKInternetDateKey = "date";
inline constexpr const char* kOVKApplicationKey = "application";

// Service errors: 1 a size outside 1…8192, 2 the image could not be made,
// 3 the image is larger than a message may be, 4 no such application,
// 5 the X screen could not be read, 6 the display image could not be read.
enum OVKScreenshotServiceErrorCode : std::int64_t {
    OVKScreenshotServiceErrorInvalidSize = 1,
    OVKScreenshotServiceErrorEncoding = 2,
    OVKScreenshotServiceErrorImageTooLarge = 3,
    OVKScreenshotServiceErrorNoSuchApplication = 4,
};

// What to fetch of an application.
struct OVKApplicationDescriptor {
    std::string bundleIdentifier;
    bool includeIcon = false;
    bool includeBadgeIcon = false;

    vorn::Dictionary dictionaryValue() const;
    static std::optional<OVKApplicationDescriptor> fromDictionary(const vorn::Dictionary& d);
};

// An installed application as the service describes it.
struct OVKApplication {
    std::string bundleIdentifier;
    std::string name;
    std::optional<std::string> shortVersionString;
    std::optional<vorn::Data> iconData;       // PNG
    std::optional<vorn::Data> badgeIconData;  // PNG

    vorn::Dictionary dictionaryValue() const;
    static std::optional<OVKApplication> fromDictionary(const vorn::Dictionary& d);
};

class OVKScreenshotServiceConnection : public OVKInternetDateFetching,
                                       public std::enable_shared_from_this<OVKScreenshotServiceConnection> {
public:
    static std::shared_ptr<OVKScreenshotServiceConnection> make();
    ~OVKScreenshotServiceConnection() override;

    void fetchScreenshotDataWithMaximumSizeInPixels(double width, double height,
                                                    std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion);
    void fetchInternetDateWithCompletion(Completion completion) override;
    void fetchApplicationWithDescriptor(const OVKApplicationDescriptor& descriptor,
                                        std::function<void(std::optional<OVKApplication>, std::optional<vorn::Error>)> completion);
    void invalidate();

private:
    OVKScreenshotServiceConnection() = default;
    // Checks in once; calls made meanwhile wait for it.
    void call(std::string operation, vorn::Dictionary arguments, std::function<void(vorn::Expected<vorn::Dictionary>)> reply);

    std::shared_ptr<vorn::TrustedServiceConnection> connection_;
    enum class State { New, CheckingIn, Trusted, Failed } state_ = State::New;
    std::optional<vorn::Error> failure_;
    std::vector<std::function<void()>> waiting_;
};
