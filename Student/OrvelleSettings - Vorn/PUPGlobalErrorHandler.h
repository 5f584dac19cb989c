// The pane's process-wide error channel: code that has no screen of its own
// reports an error here, on the main thread; the root pane's
// PUPErrorAlertDisplayManager shows it. Nil and cancelled (Quendle 404)
// errors are dropped.
//
//   PUPGlobalErrorHandler::handleError(error);
//   auto token = PUPGlobalErrorHandler::addObserver([](const vorn::Error& e) { ... });
//   PUPGlobalErrorHandler::removeObserver(token);
#pragma once

#include "Foundation/Error.h"
#include "Foundation/NotificationCenter.h"

#include <functional>
#include <optional>

inline constexpr const char* PUPDidErrorNotification = "PUPDidErrorNotification";

class PUPGlobalErrorHandler {
public:
    PUPGlobalErrorHandler() = delete;
    static void handleError(const std::optional<vorn::Error>& error);
    static vorn::NotificationCenter::ObserverToken addObserver(std::function<void(const vorn::Error&)> block);
    static void removeObserver(const vorn::NotificationCenter::ObserverToken& token);
    // The object the notification is posted with.
    static const void* notificationObject();
};
