// Serves RKMFetchApplicationsRequest (the registry sends it here; the naming
// rule alone would reach PUPFetchApplicationsOperation, which refuses it):
// the device-management description of the apps, with their icons.
#pragma once

#include "PUPApplicationProviding.h"
#include "PUPTaskOperation.h"

class PUPFetchInstalledApplicationsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchInstalledApplicationsOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    std::shared_ptr<PUPApplicationProviding> appProvider_;
};
