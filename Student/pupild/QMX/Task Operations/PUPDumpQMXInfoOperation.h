// Serves OVKDumpQMXInfoRequest (local clients only): the messaging stack's debug information.
#pragma once

#include "PUPTaskOperation.h"

class PUPDumpQMXInfoOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
