#include "PUPFetchBooksOperation.h"

#include "PUPTaskOperationRegistry.h"
#include "StudentAdditions.h"

#include "DeviceServices/DSBookLibrary.h"
#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDOperationQueue.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchBooksOperation)

bool PUPFetchBooksOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto books = std::dynamic_pointer_cast<OVKFetchBooksRequest>(request);
    if (!books) {
        error = OVKInvalidParameterError("request");
        return false;
    }
    return books->isValidWithError(error);
}

std::vector<std::shared_ptr<OVKBook>> PUPFetchBooksOperation::bookLibrary() {
    auto folder = StudentAdditions::userLibraryURL();
    std::vector<std::shared_ptr<OVKBook>> books;
    if (!folder) return books;
    const auto library = vorn::DSBookLibrary::libraryAtPath(*folder + "/Books/Books.plist");
    for (const auto& item : library.allBookItems()) {
        auto book = std::make_shared<OVKBook>();
        book->setTitle(item.title);
        book->setAuthor(item.author);
        book->setPath(item.path);
        book->setStoreIdentifier(item.storeIdentifier);
        book->setIdentifier(item.identifier);
        book->setLegacyUniqueIdentifier(item.legacyUniqueIdentifier);
        book->setType(item.type >= 0 && item.type <= 2 ? item.type : 3);
        std::vector<std::shared_ptr<OVKChapter>> chapters;
        for (const auto& c : item.chapters) {
            auto chapter = std::make_shared<OVKChapter>();
            chapter->setTitle(c.title);
            chapter->setHref(c.href);
            chapters.push_back(chapter);
        }
        book->setChapters(std::move(chapters));
        books.push_back(book);
    }
    return books;
}

void PUPFetchBooksOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    std::optional<vorn::Error> error;
    fetch_ = OVKFetchBooksOperation::make(&PUPFetchBooksOperation::bookLibrary, requestAs<OVKFetchBooksRequest>(), error);
    if (!fetch_) return endOperationWithError(error.value_or(OVKInvalidParameterError("request")));
    fetch_->addTarget(weak_from_this(), [this](QNDOperation& op) { fetchBooksOperationDidFinish(op); }, QNDOperationEventFinished);
    ovk_backgroundQueue().addOperation(fetch_);
}

void PUPFetchBooksOperation::fetchBooksOperationDidFinish(QNDOperation& operation) {
    if (!isExecuting() || isEnded()) return;
    if (auto error = operation.error()) return endOperationWithError(*error);
    auto result = std::make_shared<OVKFetchBooksResultObject>();
    result->setBooks(fetch_->books());
    endOperationWithResultObject(result);
}
