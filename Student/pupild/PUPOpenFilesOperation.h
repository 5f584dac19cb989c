// Serves OVKOpenFilesRequest: writes each file into its own private temporary
// folder (PUPCreateTemporaryFileOperation) and offers them to the student in
// OrvelleKit's accept-file dialog; accepted files land in the student's
// Downloads folder. Files pushed by a teacher always need the student's
// consent: the dialog always asks (the request's autoAccept is not followed);
// a declined dialog is OrvelleKit error 110. The temporary folders go when
// the dialog ends, whatever its answer.
//
// Limits: a logged-in user; at most 16 files and 4 MiB in one request, and
// 64 MiB in all requests awaiting an answer (Quendle error 2 "request.fileItems").
#pragma once

#include "PUPTaskOperation.h"

#include <cstdint>
#include <memory>
#include <vector>

class OVKShowOpenDialogOperation;
class PUPCreateTemporaryFileOperation;

class PUPOpenFilesOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPOpenFilesOperation";
    static constexpr std::size_t kMaximumFileCount = 16;
    static constexpr std::uint64_t kMaximumRequestBytes = 4ull << 20;
    static constexpr std::uint64_t kMaximumPendingBytes = 64ull << 20;
    template <class... Args>
    explicit PUPOpenFilesOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;
    // Bytes of all requests that wait for the student's answer.
    static std::uint64_t pendingBytes();

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;

private:
    void createFileOperationsDidFinish();
    void openURLs(std::set<std::string> urls);
    void showDialogOperationDidFinish(QNDOperation& operation);
    void removeTemporaryFolders();

    std::shared_ptr<OVKShowOpenDialogOperation> showDialogOperation_;
    std::vector<std::shared_ptr<PUPCreateTemporaryFileOperation>> createFileOperations_;
    std::size_t filesWaitedFor_ = 0;
    std::uint64_t reservedBytes_ = 0;
};
