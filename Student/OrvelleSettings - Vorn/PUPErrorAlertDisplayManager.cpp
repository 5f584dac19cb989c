#include "PUPErrorAlertDisplayManager.h"

#include "PUPGlobalErrorHandler.h"
#include "PUPLocalizedText.h"

using namespace vorn::ui;

std::shared_ptr<PUPErrorAlertDisplayManager> PUPErrorAlertDisplayManager::make(const std::shared_ptr<ViewController>& presenting) {
    auto manager = std::make_shared<PUPErrorAlertDisplayManager>(presenting);
    std::weak_ptr<PUPErrorAlertDisplayManager> weak = manager;
    manager->globalErrorObserver_ = PUPGlobalErrorHandler::addObserver([weak](const vorn::Error& error) {
        if (auto self = weak.lock()) self->displayOrQueueError(error);
    });
    return manager;
}

PUPErrorAlertDisplayManager::PUPErrorAlertDisplayManager(const std::shared_ptr<ViewController>& presenting) : presenting_(presenting) {}

PUPErrorAlertDisplayManager::~PUPErrorAlertDisplayManager() { PUPGlobalErrorHandler::removeObserver(globalErrorObserver_); }

void PUPErrorAlertDisplayManager::displayOrQueueError(const vorn::Error& error) {
    queue_.push_back(error);
    displayNextErrorIfNeeded();
}

void PUPErrorAlertDisplayManager::displayNextErrorIfNeeded() {
    if (current_) return;
    auto presenting = presenting_.lock();
    if (!presenting || queue_.empty()) return;
    vorn::Error error = queue_.front();
    queue_.pop_front();
    auto alert = AlertController::make(PUPLocalizedString("Error"), error.localizedDescription(), AlertStyle::Alert);
    std::weak_ptr<PUPErrorAlertDisplayManager> weak = weak_from_this();
    alert->addAction(AlertAction::make(PUPLocalizedString("OK"), AlertActionStyle::Default, [weak] {
        if (auto self = weak.lock()) {
            self->current_.reset();
            self->displayNextErrorIfNeeded();
        }
    }));
    current_ = alert;
    presenting->presentViewController(alert, true);
}
