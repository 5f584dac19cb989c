#include "FendletServiceFilter.h"

#include "FendletLogging.h"

#include <cmath>
#include <limits>

namespace fendlet {

using vorn::Array;
using vorn::Dictionary;
using vorn::HIDEvent;
using vorn::Value;

namespace {

constexpr const char* kTapToClick = "TapToClickEnabled";
constexpr const char* kTwoFingersSecondaryClick = "TwoFingersSecondaryClickEnabled";
constexpr std::int64_t kUnsetDimension = std::numeric_limits<std::int32_t>::min();

float dimensionFromFixed(const Dictionary& d, const char* key) {
    const std::int64_t v = d.integer(key);
    if (v == kUnsetDimension) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(v) * (1.0f / 65536.0f);
}

}  // namespace

Dictionary FendletServiceFilter::bundleInfo() {
    return Dictionary{
        {"VornBundleIdentifier", Value("com.quorvin.FendletServiceFilter")},
        {"VornBundleVersion", Value("19")},
        {"Acceleration", Value(Dictionary{{"HIDPointerAcceleration", Value(0.6875)},
                                          {"HIDScrollAcceleration", Value(0.3125)},
                                          {"HIDTrackpadAcceleration", Value(0.6875)}})},
    };
}

bool FendletServiceFilter::matchService(const std::shared_ptr<vorn::HIDEventService>& service,
                                        const Dictionary& options, std::int64_t* score) {
    const char* method = "+[FendletServiceFilter matchService:options:score:]";
    const auto& log = LoggingServiceFilter();
    log.notice("%{public}s %{public}@, options: %{public}@", method, service, Value(options));
    const bool match = service && service->conformsToUsagePage(13, 5) && service->conformsToUsagePage(13, 34) &&
                       service->conformsToUsagePage(1, 6);
    if (match && score) *score = kMatchScore;
    log.notice("%{public}s matched?: %{public}@, score: %ld", method, match ? "YES" : "NO",
               static_cast<long>(score ? *score : 0));
    return match;
}

FendletServiceFilter::FendletServiceFilter(const std::shared_ptr<vorn::HIDEventService>& service)
    : service_(service) {}

std::shared_ptr<FendletServiceFilter> FendletServiceFilter::make(const std::shared_ptr<vorn::HIDEventService>& service) {
    return make(service, bundleInfo());
}

std::shared_ptr<FendletServiceFilter> FendletServiceFilter::make(const std::shared_ptr<vorn::HIDEventService>& service,
                                                                 Dictionary info) {
    const char* method = "-[FendletServiceFilter initWithService:]";
    const auto& log = LoggingServiceFilter();
    log.notice("%{public}s %{public}@", method, service);
    if (!service) return nullptr;
    auto filter = std::make_shared<FendletServiceFilter>(service);
    filter->configureService();

    const Value dimensions = service->propertyForKey("SurfaceDimensions");
    const Dictionary* d = dimensions.asDictionary();
    if (!d) {
        log.error("%{public}s I don't know the physical dimensions of this trackpad", method);
        return nullptr;
    }
    filter->width_mm_ = dimensionFromFixed(*d, "Width");
    filter->height_mm_ = dimensionFromFixed(*d, "Height");
    log.notice("%{public}s Trackpad dimensions: %f x %f", method, filter->width_mm_, filter->height_mm_);

    std::weak_ptr<FendletServiceFilter> weak = filter;
    auto dispatchHandler = [weak](const std::shared_ptr<HIDEvent>& event) {
        auto self = weak.lock();
        if (!self) return;
        auto dispatcher = self->dispatcher_.lock();
        if (!dispatcher) return;
        if (isInternalBuild())
            LoggingServiceFilterVerbose().debug("%{public}s %{public}@", "-[FendletServiceFilter initWithService:]_block_invoke",
                                                event->description());
        dispatcher->dispatchEvent(event);
    };
    filter->parser_ = std::make_shared<HIDParser>(std::move(dispatchHandler), filter->height_mm_ * 10,
                                                  filter->width_mm_ * 10);
    if (const Dictionary* accel = info.dictionary("Acceleration")) filter->accelSettings_ = *accel;
    Array keys;
    for (const auto& key : filter->accelSettings_.keys()) keys.push_back(Value(key));
    log.debug("%{public}s Acceleration settings contains: %{public}@", method, Value(keys));
    return filter;
}

FendletServiceFilter::~FendletServiceFilter() {
    LoggingServiceFilter().notice("%{public}s Entered", "-[FendletServiceFilter dealloc]");
}

void FendletServiceFilter::configureService() {
    auto service = service_.lock();
    if (!service) return;
    if (!service->conformsToUsagePage(13, 12)) {
        // A service without a list gets one holding the two pairs.
        Value pairs = service->propertyForKey(vorn::HIDServiceKey::DeviceUsagePairs);
        Array list = pairs.asArray() ? *pairs.asArray() : Array{};
        list.push_back(vorn::makeUsagePair(13, 12));
        list.push_back(vorn::makeUsagePair(1, 2));
        service->setProperty(Value(std::move(list)), vorn::HIDServiceKey::DeviceUsagePairs);
        service->setProperty(Value(13), vorn::HIDServiceKey::PrimaryUsagePage);
        service->setProperty(Value(12), vorn::HIDServiceKey::PrimaryUsage);
    }
    service->setProperty(Value("Trackpad"), "DeviceTypeHint");
    service->setProperty(Value(Array{Value("Scroll"), Value("Scale"), Value("Rotate"), Value("Translate")}),
                         "SupportedGestures");
    service->setProperty(Value(true), "NeedsHostState");
}

Value FendletServiceFilter::propertyForKey(const std::string& key, const std::shared_ptr<vorn::HIDConnection>& client) {
    Value result;
    if (key == "ServiceFilterDebug") {
        result = Value(Dictionary{
            {"FilterName", Value("FendletServiceFilter")},
            {"cancelHandler", Value(static_cast<bool>(cancelHandler_))},
            {"dispatchQueue", Value(static_cast<bool>(queue_))},
            {"activated", Value(activated_)},
            {"clientAdded", Value(clientAdded_)},
            {"settings", Value(Dictionary{{kTapToClick, Value(parser_->tapToClickEnabled())},
                                          {kTwoFingersSecondaryClick, Value(parser_->twoFingersSecondaryClickEnabled())}})},
        });
    } else if (const Value* v = accelSettings_.find(key)) {
        result = *v;
    } else if (key == kTapToClick) {
        result = Value(parser_->tapToClickEnabled());
    } else if (key == kTwoFingersSecondaryClick) {
        result = Value(parser_->twoFingersSecondaryClickEnabled());
    }
    LoggingServiceFilter().debug("%{public}s %{public}@, client %{public}@, result %{public}@",
                                 "-[FendletServiceFilter propertyForKey:client:]", key, client, result);
    return result;
}

bool FendletServiceFilter::setProperty(const Value& value, const std::string& key,
                                       const std::shared_ptr<vorn::HIDConnection>& client) {
    const char* method = "-[FendletServiceFilter setProperty:forKey:client:]";
    bool result = false;
    if (key == kTapToClick || key == kTwoFingersSecondaryClick) {
        const bool tap = key == kTapToClick;
        const bool current = tap ? parser_->tapToClickEnabled() : parser_->twoFingersSecondaryClickEnabled();
        if (value.isNumber() && value.boolValue() != current) {
            if (tap) parser_->setTapToClickEnabled(value.boolValue());
            else parser_->setTwoFingersSecondaryClickEnabled(value.boolValue());
            result = true;
        }
    } else if (key == "HostStateNotification") {
        if (const Dictionary* d = value.asDictionary()) {
            auto service = service_.lock();
            const bool screenOn = d->boolean("ScreenOn").value_or(false);
            LoggingServiceFilter().notice("%{public}s Setting %{public}s to %u", method, "DigitizerSurfaceSwitch",
                                          static_cast<unsigned>(screenOn));
            if (service) service->setProperty(Value(screenOn), "DigitizerSurfaceSwitch");
            const bool keyboardEnabled = !d->boolean("DigitizerSurfaceCovered").value_or(false);
            LoggingServiceFilter().notice("%{public}s Setting %{public}s to %u", method, "KeyboardEnabled",
                                          static_cast<unsigned>(keyboardEnabled));
            result = service && service->setProperty(Value(keyboardEnabled), "KeyboardEnabled");
        }
    }
    LoggingServiceFilter().debug("%{public}s %{public}@, key %{public}@, client %{public}@, result %{public}@", method,
                                 value, key, client, result ? "YES" : "NO");
    return result;
}

std::shared_ptr<HIDEvent> FendletServiceFilter::filterEvent(std::shared_ptr<HIDEvent> event) {
    if (!event) return nullptr;
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug("%{public}s %{public}@, childrens: %lu", "-[FendletServiceFilter filterEvent:]",
                                            event->description(), static_cast<unsigned long>(event->children().size()));
    if (event->type() != vorn::HIDEventType::Digitizer) return event;
    return parser_->handleContactFrame(static_cast<double>(event->timestamp()), event);
}

std::shared_ptr<HIDEvent> FendletServiceFilter::filterEventMatching(const Dictionary& matching,
                                                                    std::shared_ptr<HIDEvent> event,
                                                                    const std::shared_ptr<vorn::HIDConnection>& client) {
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug("%{public}s %{public}@, event: %{public}@, client: %{public}@",
                                            "-[FendletServiceFilter filterEventMatching:event:forClient:]",
                                            Value(matching), event, client);
    return event;
}

void FendletServiceFilter::setCancelHandler(std::function<void()> handler) {
    cancelHandler_ = std::move(handler);
    LoggingServiceFilter().notice("%{public}s %p", "-[FendletServiceFilter setCancelHandler:]",
                                  static_cast<const void*>(cancelHandler_ ? &cancelHandler_ : nullptr));
}

void FendletServiceFilter::activate() {
    LoggingServiceFilter().notice("%{public}s Entered", "-[FendletServiceFilter activate]");
    activated_ = true;
}

void FendletServiceFilter::cancel() {
    LoggingServiceFilter().notice("%{public}s Entered", "-[FendletServiceFilter cancel]");
    auto run = [self = shared_from_this()] {
        LoggingServiceFilter().notice("%{public}s Calling cancel handler", "-[FendletServiceFilter cancel]_block_invoke");
        auto handler = std::move(self->cancelHandler_);
        self->cancelHandler_ = nullptr;
        if (handler) handler();
    };
    // Without a queue from the host the handler runs at once.
    if (queue_) queue_->async(std::move(run));
    else run();
}

void FendletServiceFilter::setDispatchQueue(std::shared_ptr<vorn::DispatchQueue> queue) {
    LoggingServiceFilter().notice("%{public}s %p", "-[FendletServiceFilter setDispatchQueue:]",
                                  static_cast<const void*>(queue.get()));
    queue_ = std::move(queue);
}

void FendletServiceFilter::setEventDispatcher(std::shared_ptr<vorn::HIDEventDispatcher> dispatcher) {
    LoggingServiceFilter().notice("%{public}s %p", "-[FendletServiceFilter setEventDispatcher:]",
                                  static_cast<const void*>(dispatcher.get()));
    dispatcher_ = dispatcher;
}

void FendletServiceFilter::clientNotification(const std::shared_ptr<vorn::HIDConnection>& client, bool added) {
    LoggingServiceFilter().notice("%{public}s %{public}@, added: %d", "-[FendletServiceFilter clientNotification:added:]",
                                  client, added);
    clientAdded_ = added;
    if (added) client_ = client;
    else client_.reset();
}

}  // namespace fendlet
