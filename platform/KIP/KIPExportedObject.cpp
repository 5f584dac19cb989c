#include "KIP/KIPExportedObject.h"

namespace vorn {

void KIPExportedObject::handle(std::string operation, CallHandler handler) {
    std::lock_guard lock(mutex_);
    calls_[std::move(operation)] = std::move(handler);
}

void KIPExportedObject::handleMessage(std::string message, MessageHandler handler) {
    std::lock_guard lock(mutex_);
    messages_[std::move(message)] = std::move(handler);
}

void KIPExportedObject::handleMessageInPlace(std::string message, InPlaceMessageHandler handler) {
    std::lock_guard lock(mutex_);
    inPlaceMessages_[std::move(message)] = std::make_shared<const InPlaceMessageHandler>(std::move(handler));
}

std::shared_ptr<const KIPExportedObject::InPlaceMessageHandler> KIPExportedObject::inPlaceMessageHandler(std::string_view message) const {
    std::lock_guard lock(mutex_);
    auto it = inPlaceMessages_.find(message);
    return it == inPlaceMessages_.end() ? nullptr : it->second;
}

KIPExportedObject::CallHandler KIPExportedObject::callHandler(const std::string& operation) const {
    std::lock_guard lock(mutex_);
    auto it = calls_.find(operation);
    return it == calls_.end() ? CallHandler() : it->second;
}

KIPExportedObject::MessageHandler KIPExportedObject::messageHandler(const std::string& message) const {
    std::lock_guard lock(mutex_);
    auto it = messages_.find(message);
    return it == messages_.end() ? MessageHandler() : it->second;
}

std::vector<std::string> KIPExportedObject::operations() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, handler] : calls_) names.push_back(name);
    return names;
}

}  // namespace vorn
