// The platform's usage analytics event service: a named event whose payload
// a provider gives when the service asks for it (only when someone listens).
// A recorder (the host, a test) stands in for the service.
//
//   AnalyticsEventService::sendEvent("com.quorvin.tallyport.touch_scribbet_usage",
//                                    [=] { return Dictionary{{"Bucket0", Value(0.5)}}; });
#pragma once

#include "Foundation/Value.h"

#include <functional>
#include <string>

namespace vorn {

class AnalyticsEventService {
public:
    using PayloadProvider = std::function<Dictionary()>;
    static void sendEvent(const std::string& name, const PayloadProvider& provider);

    using Recorder = std::function<void(const std::string& name, const Dictionary& payload)>;
    static Recorder setRecorder(Recorder recorder);  // returns the previous one
};

}  // namespace vorn
