// Serves OVKFetchScreenObserversRequest: which teachers observe the screen,
// by course (empty when nobody does).
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchScreenObserversOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchScreenObserversOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
