#include "DGHIDLumbrelServiceContext.h"

#include <cstdio>

namespace digitra {

void DGHIDLumbrelServiceContext::updateWithReport(const DGHIDServiceReport& report, bool sent) {
    switch (report.type()) {
    case 6: sentHostReady = sent; break;
    case 2: sentStimSetting = sent; break;
    case 1: sentScanPlan = sent; break;
    default: break;
    }
}

std::string DGHIDLumbrelServiceContext::debugText() const {
    char text[96];
    std::snprintf(text, sizeof text, "StimSetting=%d, ScanPlan=%d, HostReady=%d", sentStimSetting ? 1 : 0,
                  sentScanPlan ? 1 : 0, sentHostReady ? 1 : 0);
    return text;
}

}  // namespace digitra
