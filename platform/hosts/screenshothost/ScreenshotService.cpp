#include "ScreenshotService.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/Date.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPExportedObject.h"
#include "KIP/KIPListener.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKScreenshotService.h"

#include <cmath>
#include <functional>

namespace vorn::screenshot {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.orvelle", "ScreenshotService");
    return logger;
}
// Room for the reply's framing around the image.
constexpr std::size_t kReplyOverheadBytes = 64 * 1024;
constexpr double kMaximumSide = 8192;

Error serviceError(std::int64_t code, std::string text) {
    return Error(OVKScreenshotServiceErrorDomain, code, {{kLocalizedDescriptionKey, std::move(text)}});
}
bool validSide(double side) { return std::isfinite(side) && side >= 1 && side <= kMaximumSide; }
}  // namespace

Data generatedIconPNG(const std::string& bundleIdentifier, std::uint32_t side) {
    auto hash = std::hash<std::string>{}(bundleIdentifier);
    ScreenshotImage icon{side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 3)};
    for (std::size_t i = 0; i < std::size_t(side) * side; ++i) {
        icon.rgb[i * 3] = std::uint8_t(hash);
        icon.rgb[i * 3 + 1] = std::uint8_t(hash >> 8);
        icon.rgb[i * 3 + 2] = std::uint8_t(hash >> 16);
    }
    return encodePNG(icon, 6).value_or(Data{});
}

std::shared_ptr<ScreenshotService> ScreenshotService::make() {
    auto service = std::shared_ptr<ScreenshotService>(new ScreenshotService());
    service->exportOperations();
    return service;
}

ScreenshotService::~ScreenshotService() { invalidate(); }

std::optional<Error> ScreenshotService::resume() {
    listener_ = KIPListener::make(OVKScreenshotServiceBundleIdentifier);
    listener_->setDelegate(weak_from_this());
    return listener_->resume();
}

void ScreenshotService::invalidate() {
    if (listener_) listener_->invalidate();
    listener_.reset();
}

bool ScreenshotService::shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& connection) {
    if (!connection->boolValueForEntitlement(kOVKScreenshotServiceAccessEntitlement)) {
        ++refused_;
        log().error("Refusing pid %d (%{public}@): no %{public}@", int(connection->processIdentifier()), connection->executablePath(),
                    std::string(kOVKScreenshotServiceAccessEntitlement));
        return false;
    }
    connection->setExportedObject(exported_);
    connection->resume();
    return true;
}

Expected<Data> ScreenshotService::screenshotPNG(double maxWidth, double maxHeight) {
    if (!validSide(maxWidth) || !validSide(maxHeight))
        return makeUnexpected(serviceError(OVKScreenshotServiceErrorInvalidSize, "A screenshot side is 1 to 8192 pixels"));
    auto frame = capture_.captureScreen();
    if (!frame) return makeUnexpected(frame.error());
    auto scaled = scaledToFit(*frame, std::uint32_t(maxWidth), std::uint32_t(maxHeight));
    auto png = encodePNG(scaled);
    if (!png) return makeUnexpected(serviceError(OVKScreenshotServiceErrorEncoding, png.error().localizedDescription()));
    if (png->size() + kReplyOverheadBytes > kKIPDefaultMaxMessageBytes)
        return makeUnexpected(serviceError(OVKScreenshotServiceErrorImageTooLarge,
                                           "The screenshot (" + std::to_string(png->size()) + " bytes) is larger than a reply may be"));
    return png;
}

void ScreenshotService::exportOperations() {
    exported_ = KIPExportedObject::make();
    exported_->handle("checkIn", [](const Dictionary&, KIPReply reply) { reply(Dictionary{}); });
    exported_->handle(kOVKFetchScreenshotOperation, [weak = weak_from_this()](const Dictionary& args, KIPReply reply) {
        auto self = weak.lock();
        if (!self) return reply(makeUnexpected(serviceError(0, "The service is ending")));
        auto width = args.real(kOVKScreenshotWidthKey).value_or(NAN), height = args.real(kOVKScreenshotHeightKey).value_or(NAN);
        auto png = self->screenshotPNG(width, height);
        if (!png) {
            log().error("Screenshot failed: %{public}@", png.error().description());
            return reply(makeUnexpected(png.error()));
        }
        reply(Dictionary{{kOVKScreenshotDataKey, std::move(*png)}});
    });
    exported_->handle(kOVKFetchInternetDateOperation,
                      [](const Dictionary&, KIPReply reply) { reply(Dictionary{{kOVKInternetDateKey, Date::now()}}); });
    exported_->handle(kOVKFetchApplicationOperation, [](const Dictionary& args, KIPReply reply) {
        auto descriptor = OVKApplicationDescriptor::fromDictionary(args);
        if (!descriptor) return reply(makeUnexpected(serviceError(OVKScreenshotServiceErrorNoSuchApplication, "No bundle identifier")));
        auto state = DSDeviceState::read();
        if (const auto* apps = state.array(kDSInstalledApplicationsKey))
            for (const auto& item : *apps) {
                const auto* app = item.asDictionary();
                if (!app || app->string(kDSApplicationIdentifierKey) != descriptor->bundleIdentifier) continue;
                const auto& id = descriptor->bundleIdentifier;
                OVKApplication answer{id, app->string("LocalizedName").value_or(id.substr(id.rfind('.') + 1)),
                                      app->string(kDSApplicationShortVersionKey), std::nullopt, std::nullopt};
                if (descriptor->includeIcon) answer.iconData = generatedIconPNG(id, 60);
                if (descriptor->includeBadgeIcon) answer.badgeIconData = generatedIconPNG(id + ".badge", 20);
                return reply(Dictionary{{kOVKApplicationKey, answer.dictionaryValue()}});
            }
        reply(makeUnexpected(serviceError(OVKScreenshotServiceErrorNoSuchApplication, descriptor->bundleIdentifier + " is not installed")));
    });
}

}  // namespace vorn::screenshot
