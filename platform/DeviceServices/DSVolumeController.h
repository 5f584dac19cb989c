// The media player's volume controller: the output volume (State.plist
// "Volume", 0.0 to 1.0) and a delegate told of each change posted as
// kDSVolumeNotificationName, on the main run loop.
//
//   auto controller = DSVolumeController::make();
//   controller->setDelegate(weakDelegate);
//   float volume = controller->volumeValue();
//
// Main thread only. A controller that cannot register still answers volumeValue().
#pragma once

#include <cstdint>
#include <memory>

namespace vorn {

class DSVolumeController;

class DSVolumeControllerDelegate {
public:
    virtual ~DSVolumeControllerDelegate() = default;
    virtual void volumeControllerVolumeValueDidChange(DSVolumeController& controller, float volume) = 0;
};

class DSVolumeController : public std::enable_shared_from_this<DSVolumeController> {
public:
    static std::shared_ptr<DSVolumeController> make();
    ~DSVolumeController();
    DSVolumeController(const DSVolumeController&) = delete;
    DSVolumeController& operator=(const DSVolumeController&) = delete;

    static float volumeFromState();
    float volumeValue() const { return volume_; }
    void setDelegate(std::weak_ptr<DSVolumeControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Takes the state file's volume and tells the delegate when it changed.
    void reload();

private:
    DSVolumeController() = default;
    float volume_ = 0.0f;
    std::int32_t token_ = -1;
    std::weak_ptr<DSVolumeControllerDelegate> delegate_;
};

}  // namespace vorn
