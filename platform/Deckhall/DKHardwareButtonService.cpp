#include "Deckhall/DKHardwareButtonService.h"

#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/Immortal.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

#include <algorithm>

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.deckhall", "Buttons");
    return logger;
}
const char* kPressNames[] = {"single", "double", "long"};
}  // namespace

class DKHardwareButtonService::Assertion final : public DKHardwareButtonAssertion {
public:
    Assertion(DKHardwareButtonService& service, std::uint64_t id) : service_(service), id_(id) {}
    ~Assertion() override { service_.end(id_); }

private:
    DKHardwareButtonService& service_;
    std::uint64_t id_;
};

DKHardwareButtonService& DKHardwareButtonService::sharedInstance() {
    static vorn::Immortal<DKHardwareButtonService> service;
    return service.value;
}

std::shared_ptr<DKHardwareButtonAssertion> DKHardwareButtonService::beginConsumingPressesForButtonKind(
    std::int64_t kind, std::weak_ptr<DKHardwareButtonEventConsumer> consumer, std::int64_t priority) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_++;
    entries_.push_back({id, kind, priority, std::move(consumer)});
    return std::make_shared<Assertion>(*this, id);
}

void DKHardwareButtonService::end(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void DKHardwareButtonService::press(std::int64_t kind, DKButtonPress press) {
    std::shared_ptr<DKHardwareButtonEventConsumer> consumer;
    {
        std::lock_guard lock(mutex_);
        const Entry* best = nullptr;
        for (const auto& e : entries_)
            if (e.kind == kind && !e.consumer.expired() && (!best || e.priority >= best->priority)) best = &e;
        if (best) consumer = best->consumer.lock();
    }
    if (!consumer) return log().info("No consumer for a press of button kind %lld", static_cast<long long>(kind));
    switch (press) {
    case DKButtonPress::Single: return consumer->consumeSinglePressUpForButtonKind(kind);
    case DKButtonPress::Double:
        consumer->consumeDoublePressDownForButtonKind(kind);
        return consumer->consumeDoublePressUpForButtonKind(kind);
    case DKButtonPress::Long: return consumer->consumeLongPressForButtonKind(kind);
    }
}

std::optional<DKButtonPress> DKHardwareButtonService::pressNamed(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kPressNames[i]) return DKButtonPress(i);
    return std::nullopt;
}

vorn::Expected<void> DKHardwareButtonService::postSystemPress(std::int64_t kind, DKButtonPress press) {
    auto updated = DKHomeScreenServices::shared().update([&](vorn::Dictionary& d) {
        const vorn::Dictionary* last = d.dictionary("LastButtonPress");
        const std::int64_t serial = (last ? last->integer("serial") : 0) + 1;
        d.set("LastButtonPress", vorn::Dictionary{{"kind", kind}, {"press", std::string(kPressNames[int(press)])}, {"serial", serial}});
    });
    if (!updated) return updated;
    if (auto error = vorn::SystemNotificationCenter::shared().post(kDKButtonPressNotification)) return vorn::makeUnexpected(*error);
    return {};
}

bool DKHardwareButtonService::startListeningForSystemPresses() {
    {
        std::lock_guard lock(mutex_);
        if (listening_) return true;
        const auto state = DKHomeScreenServices::shared().state();
        const vorn::Dictionary* last = state.dictionary("LastButtonPress");
        lastSerial_ = last ? last->integer("serial") : 0;  // presses made before are not replayed
    }
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(kDKButtonPressNotification, nullptr, [this](const auto&) {
        const auto state = DKHomeScreenServices::shared().state();
        const vorn::Dictionary* last = state.dictionary("LastButtonPress");
        if (!last) return;
        const std::int64_t serial = last->integer("serial");
        auto press = pressNamed(last->string("press").value_or(""));
        {
            std::lock_guard lock(mutex_);
            if (serial <= lastSerial_) return;
            lastSerial_ = serial;
        }
        if (press) this->press(last->integer("kind"), *press);
    });
    if (!token) {
        log().error("Cannot observe button presses: %@", token.error());
        return false;
    }
    std::lock_guard lock(mutex_);
    listening_ = true;
    return true;
}
