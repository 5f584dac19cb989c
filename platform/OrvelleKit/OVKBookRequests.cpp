#include "OrvelleKit/OVKBookRequests.h"

#include "OrvelleKit/OVKError.h"

bool OVKFetchChaptersRequest::isValidWithError(std::optional<vorn::Error>& error) const {
    if (bookIdentifier() && !bookIdentifier()->empty()) return true;
    error = OVKInvalidParameterError("request.bookIdentifier");
    return false;
}

std::shared_ptr<OVKFetchBooksOperation> OVKFetchBooksOperation::make(OVKBookLibraryFunction library,
                                                                     const std::shared_ptr<OVKFetchBooksRequest>& request,
                                                                     std::optional<vorn::Error>& error) {
    if (!library || !request) {
        error = OVKInvalidParameterError(library ? "request" : "library");
        return nullptr;
    }
    return std::make_shared<OVKFetchBooksOperation>(std::move(library));
}

void OVKFetchBooksOperation::main() {
    for (const auto& book : library_()) {
        auto copy = std::make_shared<OVKBook>(*book);
        copy->setChapters({});
        books_.push_back(copy);
    }
    endOperationWithResultObject();
}

std::shared_ptr<OVKFetchChaptersOperation> OVKFetchChaptersOperation::make(OVKBookLibraryFunction library,
                                                                           const std::shared_ptr<OVKFetchChaptersRequest>& request,
                                                                           std::optional<vorn::Error>& error) {
    if (!library || !request || !request->isValidWithError(error)) {
        if (!error) error = OVKInvalidParameterError(library ? "request" : "library");
        return nullptr;
    }
    return std::make_shared<OVKFetchChaptersOperation>(std::move(library), *request->bookIdentifier());
}

void OVKFetchChaptersOperation::main() {
    for (const auto& book : library_())
        if (book->identifier() == bookIdentifier_) {
            chapters_ = book->chapters();
            return endOperationWithResultObject();
        }
    endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, bookIdentifier_}}));
}
