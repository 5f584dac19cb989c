// The student's books and a book's chapters for a teacher, and the
// framework operations that fetch them from a book-library function.
//
//   auto fetch = OVKFetchBooksOperation::make(library, request, error);   // none: error says why
//   fetch->addTarget(owner, [](QNDOperation& op) { ... fetch->books() ... }, QNDOperationEventFinished);
//   ovk_backgroundQueue().addOperation(fetch);
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"
#include "Quendle/QNDOperation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVKChapter : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKChapter, (std::string, title, setTitle), (std::string, href, setHref))
};

class OVKBook : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKBook,
        (std::string, title, setTitle),
        (std::string, author, setAuthor),
        (std::string, path, setPath),
        (std::string, storeIdentifier, setStoreIdentifier),
        (std::string, identifier, setIdentifier),
        (std::string, legacyUniqueIdentifier, setLegacyUniqueIdentifier),
        (std::int64_t, type, setType),  // 0 book, 1 PDF, 2 audiobook, 3 other
        (std::vector<std::shared_ptr<OVKChapter>>, chapters, setChapters))
};

class OVKFetchBooksRequest final : public OVKRequest {
public:
    OVK_CODING_NO_FIELDS(OVKFetchBooksRequest)
    bool isValidWithError(std::optional<vorn::Error>&) const { return true; }
};
OVK_REGISTER_REQUEST(OVKFetchBooksRequest)

class OVKFetchChaptersRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchChaptersRequest, (std::optional<std::string>, bookIdentifier, setBookIdentifier))
    // A book must be named (OrvelleKit error 2 "request.bookIdentifier").
    bool isValidWithError(std::optional<vorn::Error>& error) const;
};
OVK_REGISTER_REQUEST(OVKFetchChaptersRequest)

class OVKFetchBooksResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchBooksResultObject, (std::vector<std::shared_ptr<OVKBook>>, books, setBooks))
};
OVK_REGISTER_RESULT(OVKFetchBooksResultObject)

class OVKFetchChaptersResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchChaptersResultObject, (std::vector<std::shared_ptr<OVKChapter>>, chapters, setChapters))
};
OVK_REGISTER_RESULT(OVKFetchChaptersResultObject)

using OVKBookLibraryFunction = std::function<std::vector<std::shared_ptr<OVKBook>>()>;

// The books of the library, without their chapters.
class OVKFetchBooksOperation : public QNDOperation {
public:
    static std::shared_ptr<OVKFetchBooksOperation> make(OVKBookLibraryFunction library, const std::shared_ptr<OVKFetchBooksRequest>& request,
                                                        std::optional<vorn::Error>& error);
    explicit OVKFetchBooksOperation(OVKBookLibraryFunction library) : library_(std::move(library)) {}
    const std::vector<std::shared_ptr<OVKBook>>& books() const { return books_; }

protected:
    void main() override;

private:
    OVKBookLibraryFunction library_;
    std::vector<std::shared_ptr<OVKBook>> books_;
};

// The chapters of the requested book; OrvelleKit error 12 when the library has no such book.
class OVKFetchChaptersOperation : public QNDOperation {
public:
    static std::shared_ptr<OVKFetchChaptersOperation> make(OVKBookLibraryFunction library,
                                                           const std::shared_ptr<OVKFetchChaptersRequest>& request,
                                                           std::optional<vorn::Error>& error);
    OVKFetchChaptersOperation(OVKBookLibraryFunction library, std::string bookIdentifier)
        : library_(std::move(library)), bookIdentifier_(std::move(bookIdentifier)) {}
    const std::vector<std::shared_ptr<OVKChapter>>& chapters() const { return chapters_; }

protected:
    void main() override;

private:
    OVKBookLibraryFunction library_;
    std::string bookIdentifier_;
    std::vector<std::shared_ptr<OVKChapter>> chapters_;
};
