// Keeps a capture session alive for the application: made on the first
// appearance of the camera screen, it starts the session (the application
// itself does not at launch); what follows is the application's to drive.
#pragma once

#include <memory>

namespace vorn {

class CaptureController;

class KeepAliveController {
public:
    static std::shared_ptr<KeepAliveController> make(std::shared_ptr<CaptureController> captureController);
    explicit KeepAliveController(std::weak_ptr<CaptureController> captureController);
    ~KeepAliveController();

private:
    std::weak_ptr<CaptureController> captureController_;
};

}  // namespace vorn
