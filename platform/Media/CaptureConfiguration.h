// The capture configuration an application asks for and the capture graph
// configuration that results: today the graph is one camera, named by its
// device number.
#pragma once

#include <string>

namespace vorn {

struct CaptureGraphConfiguration {
    int device = 1;
    friend bool operator==(const CaptureGraphConfiguration&, const CaptureGraphConfiguration&) = default;
};

struct CaptureConfiguration {
    std::string applicationIdentifier;
    int captureDevice = 1;
    CaptureGraphConfiguration graphConfiguration() const { return {captureDevice}; }
};

}  // namespace vorn
