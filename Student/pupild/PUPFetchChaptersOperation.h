// Serves OVKFetchChaptersRequest: the chapters of one of the student's books
// (OrvelleKit error 12 for a book the library does not have).
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKBookRequests.h"

class PUPFetchChaptersOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchChaptersOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void fetchChaptersOperationDidFinish(QNDOperation& operation);
    std::shared_ptr<OVKFetchChaptersOperation> fetch_;
};
