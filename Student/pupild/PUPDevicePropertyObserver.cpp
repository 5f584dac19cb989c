#include "PUPDevicePropertyObserver.h"

#include "OrvelleKit/OVKConstants.h"

std::shared_ptr<PUPDevicePropertyObserver> PUPDevicePropertyObserver::make(std::shared_ptr<OVKDevice> device) {
    std::shared_ptr<PUPDevicePropertyObserver> observer(new PUPDevicePropertyObserver(std::move(device)));
    std::weak_ptr<PUPDevicePropertyObserver> weak = observer;
    static int context;
    for (const auto& key : OVKDevice::allPropertyKeys()) {
        auto token = observer->device_->property(key).addObserver(&context, vorn::ObservingOptions::New, [weak, key](const auto& change) {
            if (auto self = weak.lock()) self->delegateKey(key, change.newValue.value_or(vorn::Value()), std::nullopt);
        });
        observer->registrations_.emplace_back(key, token);
    }
    observer->userProperties_ = vorn::NotificationCenter::defaultCenter().addObserver(
        PUPUserPropertiesDidChangeNotificationName, nullptr, [weak](const vorn::Notification& n) {
            if (auto self = weak.lock()) self->studentImageDidChange(n);
        });
    return observer;
}

PUPDevicePropertyObserver::~PUPDevicePropertyObserver() {
    for (const auto& [key, token] : registrations_) device_->property(key).removeObserver(token);
    vorn::NotificationCenter::defaultCenter().removeObserver(userProperties_);
}

void PUPDevicePropertyObserver::studentImageDidChange(const vorn::Notification& notification) {
    const auto& info = notification.userInfo;
    auto course = info.string("CourseIdentifier");
    bool student = info.boolValue("UserIsStudent");
    const auto* properties = info.dictionary("PropertiesByKey");
    if (!properties) return;
    for (const auto& [name, value] : *properties) {
        if (name == "imageIdentifier") {
            delegateKey(student ? OVKDeviceStudentImageIdentifierKey : OVKDeviceInstructorImageIdentifierKey, value, course);
        } else if (student) {
            delegateKey(name, value, course);
        }
    }
}

void PUPDevicePropertyObserver::delegateKey(const std::string& key, const vorn::Value& value, const std::optional<std::string>& course) {
    if (auto delegate = delegate_.lock()) delegate->devicePropertyObserver(*this, key, value, course);
}
