// Shows the errors reported through PUPGlobalErrorHandler, one "Error" alert
// at a time, in the order of reporting. Errors reported while no presenter
// exists wait in the queue.
//
//   auto manager = PUPErrorAlertDisplayManager::make(pane);   // the presenter is held weakly
//
// Main thread only. Released, it ends its registration.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/NotificationCenter.h"
#include "UI/AlertController.h"

#include <deque>
#include <memory>

class PUPErrorAlertDisplayManager : public std::enable_shared_from_this<PUPErrorAlertDisplayManager> {
public:
    static std::shared_ptr<PUPErrorAlertDisplayManager> make(const std::shared_ptr<vorn::ui::ViewController>& presentingViewController);
    explicit PUPErrorAlertDisplayManager(const std::shared_ptr<vorn::ui::ViewController>& presentingViewController);  // use make()
    ~PUPErrorAlertDisplayManager();

    std::shared_ptr<vorn::ui::ViewController> presentingViewController() const { return presenting_.lock(); }
    const std::deque<vorn::Error>& errorQueue() const { return queue_; }
    const std::shared_ptr<vorn::ui::AlertController>& currentErrorAlert() const { return current_; }

    void displayOrQueueError(const vorn::Error& error);
    void displayNextErrorIfNeeded();

private:
    std::weak_ptr<vorn::ui::ViewController> presenting_;
    std::deque<vorn::Error> queue_;
    std::shared_ptr<vorn::ui::AlertController> current_;
    vorn::NotificationCenter::ObserverToken globalErrorObserver_;
};
