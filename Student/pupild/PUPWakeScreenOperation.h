// Serves OVKWakeScreenRequest: this platform cannot wake the screen for a
// teacher, so the request always ends with OrvelleKit error 112.
#pragma once

#include "PUPTaskOperation.h"

class PUPWakeScreenOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPWakeScreenOperation";
    template <class... Args>
    explicit PUPWakeScreenOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
