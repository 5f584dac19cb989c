// Records every change of the apps open on the device into an event store
// while recording (the daemon records while a class is in range). Starting
// records the current list at once; a change of the open apps or of the lock
// state records again when the visible list changed (a locked device shows
// none). Stopping empties the store up to now.
//
//   auto recorder = PUPEventRecorder::make(device, store, dateProvider);
//   recorder->setDelegate(daemon);
//   recorder->startRecording();
//   ...
//   recorder->stopRecording();
//
// Main thread only; device changes from other threads are taken there first.
// Releasing a recorder stops it.
#pragma once

#include "PUPDateProviderProtocol.h"
#include "PUPEventRecorderDelegate.h"
#include "PUPEventRecorderDevice.h"
#include "PUPEventStoreProtocol.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class PUPEventRecorder : public std::enable_shared_from_this<PUPEventRecorder> {
public:
    static std::shared_ptr<PUPEventRecorder> make(std::shared_ptr<PUPEventRecorderDevice> device,
                                                  std::shared_ptr<PUPEventStoreProtocol> store,
                                                  std::shared_ptr<PUPDateProviderProtocol> dateProvider);
    ~PUPEventRecorder();
    PUPEventRecorder(const PUPEventRecorder&) = delete;
    PUPEventRecorder& operator=(const PUPEventRecorder&) = delete;

    static const std::set<std::string>& observedDeviceKeyPaths();

    const std::shared_ptr<PUPEventRecorderDevice>& device() const { return device_; }
    const std::shared_ptr<PUPEventStoreProtocol>& store() const { return store_; }
    const std::shared_ptr<PUPDateProviderProtocol>& dateProvider() const { return dateProvider_; }
    bool isRecording() const { return recording_; }
    std::shared_ptr<PUPEventRecorderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PUPEventRecorderDelegate> delegate) { delegate_ = std::move(delegate); }

    // The open apps when unlocked, none when locked; the primary app is the last.
    std::vector<std::string> currentOpenApps() const;
    std::optional<std::string> primaryApp() const;

    void startRecording();
    void stopRecording();
    void recordCurrentState();
    void recordEvent(const std::shared_ptr<OVKLogEvent>& event);
    void recordCurrentOpenApps();

private:
    PUPEventRecorder(std::shared_ptr<PUPEventRecorderDevice> device, std::shared_ptr<PUPEventStoreProtocol> store,
                     std::shared_ptr<PUPDateProviderProtocol> dateProvider);
    void deviceDidChange();
    void removeObservations();

    std::shared_ptr<PUPEventRecorderDevice> device_;
    std::shared_ptr<PUPEventStoreProtocol> store_;
    std::shared_ptr<PUPDateProviderProtocol> dateProvider_;
    std::optional<std::vector<std::string>> lastOpenApps_;
    bool recording_ = false;
    std::weak_ptr<PUPEventRecorderDelegate> delegate_;
    std::vector<std::pair<std::string, vorn::ObservationToken>> observations_;
};
