// Serves OVKHideAppsRequest: after the join question (no feature), pauses
// media, mutes the device and brings the home screen to the front, in that
// order; the first step that fails ends it with its error.
#pragma once

#include "PUPTaskOperation.h"

class OVKSequentialOperation;

class PUPHideAppsOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPHideAppsOperation";
    template <class... Args>
    explicit PUPHideAppsOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    const std::shared_ptr<OVKSequentialOperation>& sequentialOperation() const { return sequentialOperation_; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;

private:
    void performRequest();
    std::shared_ptr<QNDOperation> makePauseOperation();
    std::shared_ptr<QNDOperation> makeMuteOperation();
    std::shared_ptr<QNDOperation> makeOpenDeckhallOperation();
    void sequentialOperationDidFinish(QNDOperation& operation);

    std::shared_ptr<OVKSequentialOperation> sequentialOperation_;
};
