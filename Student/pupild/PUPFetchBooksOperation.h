// Serves OVKFetchBooksRequest: the student's books (users/<name>/Library/
// Books/Books.plist through the platform's book library), each with its type
// mapped to 0, 1, 2 or 3 (any other).
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKBookRequests.h"

class PUPFetchBooksOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchBooksOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    // The book-library function: the student's library as OrvelleKit's books.
    static std::vector<std::shared_ptr<OVKBook>> bookLibrary();

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void fetchBooksOperationDidFinish(QNDOperation& operation);
    std::shared_ptr<OVKFetchBooksOperation> fetch_;
};
