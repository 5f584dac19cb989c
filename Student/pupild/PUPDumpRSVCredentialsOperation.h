// Serves OVKDumpRSVCredentialsRequest (local clients only): the school
// roster's credential stores as {"Student": …, "Instructor": …} (counts, common
// names, fingerprints, validity; no key material).
#pragma once

#include "PUPTaskOperation.h"

class PUPDumpRSVCredentialsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    static vorn::Dictionary credentials();

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
