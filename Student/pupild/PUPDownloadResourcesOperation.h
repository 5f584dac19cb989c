// Serves OVKDownloadResourcesRequest: downloads the teacher's resources with
// the course's identity, trusting only the course's anchors, and either
// returns the local files or, with openAfterDownloadCompletes, becomes the
// exclusive operation and offers them in the accept-file dialog (the last 5 %
// of progress), returning where the accepted files went.
//
// Every resource must be an https URL of the requesting teacher's own
// address (OrvelleKit 2 "request.resources"); a transfer past 256 MiB is
// aborted. URLs are logged without query and fragment.
#pragma once

#include "PUPTaskOperation.h"

#include <vector>

class OVKDownloadResourcesOperation;
class OVKShowOpenDialogOperation;

class PUPDownloadResourcesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPDownloadResourcesOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    bool isExclusive() const { return exclusive_; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;

private:
    void updateProgressWithDownloadOperation(QNDOperation& download);
    void downloadOperationDidFinish(QNDOperation& download);
    void openURLs(std::vector<std::string> urls);
    void showDialogOperationDidFinish(QNDOperation& dialog);
    void finishWithURLs(std::vector<std::string> urls);

    std::shared_ptr<OVKDownloadResourcesOperation> mDownloadOperation;
    std::shared_ptr<OVKShowOpenDialogOperation> mShowDialogOperation;
    std::vector<std::string> mURLsToOpen;
    bool exclusive_ = false;
};
