// Which configuration messages reached a stylus service: Host Ready goes out
// once, after a scan plan and a stim setting were both written.
#pragma once

#include "DGHIDServiceReport.h"

#include <string>

namespace digitra {

class DGHIDLumbrelServiceContext {
public:
    bool sentHostReady = false;
    bool sentScanPlan = false;
    bool sentStimSetting = false;

    bool shouldSendHostReady() const { return !sentHostReady && sentScanPlan && sentStimSetting; }
    void updateWithReport(const DGHIDServiceReport& report, bool sent);
    void reset() { sentHostReady = sentScanPlan = sentStimSetting = false; }
    std::string debugText() const;
};

}  // namespace digitra
