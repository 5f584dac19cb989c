// Told of every event the recorder has stored.
#pragma once

#include "OrvelleKit/OVKLogEvent.h"

#include <memory>

class PUPEventRecorder;

class PUPEventRecorderDelegate {
public:
    virtual ~PUPEventRecorderDelegate() = default;
    virtual void eventRecorder(PUPEventRecorder& recorder, const std::shared_ptr<OVKLogEvent>& didRecordEvent) = 0;
};
