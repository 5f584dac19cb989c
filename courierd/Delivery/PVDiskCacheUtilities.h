// Class operations over the mail data on disk: the file system's sizes, the
// sizes of the mail caches, and the deletion of purgeable temporary files,
// old placeholder attachments, downloaded attachments and message folders.
// Nothing here keeps state. Local mailboxes (the outbox, drafts, unsent mail)
// are never deleted: they hold mail that exists nowhere else.
//
//   auto sizes = PVDiskCacheUtilities::systemSpaceWithError(*library);  // {"PVFileSystemTotalSize", "PVFileSystemFreeSize"}
//   std::int64_t freed = PVDiskCacheUtilities::deleteTemporaryDirectoryContent(*library, vorn::Date::now());
#pragma once

#include "Foundation/Error.h"
#include "Mail/MailLibrary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The attributes the walks hand out; nullopt when an item cannot be read.
struct PVFileAttributes {
    std::int64_t size = 0;
    std::uint64_t linkCount = 0;
    vorn::Date modificationDate;
    vorn::Date creationDate;
    bool isDirectory = false;
};

enum PVContentType : std::uint32_t { PVContentTypeMessage = 1, PVContentTypeAttachment = 2 };

class PVDiskCacheUtilities {
public:
    using Handler = std::function<void(const std::string& path, const std::optional<PVFileAttributes>& attributes, bool& stop)>;

    static vorn::Expected<vorn::Dictionary> systemSpaceWithError(vorn::MailLibrary& library);
    static vorn::Dictionary mailSpaceWithError(vorn::MailLibrary& library, std::optional<vorn::Error>* error = nullptr);
    static std::int64_t sizeForPurgeableTemporaryDirectoryContent(vorn::MailLibrary& library, vorn::Date now);
    static std::int64_t deleteTemporaryDirectoryContent(vorn::MailLibrary& library, vorn::Date now);
    static std::int64_t deletePlaceholderAttachments(vorn::MailLibrary& library, vorn::Date now);
    static std::int64_t deletePlaceholderAttachmentsWithCreationDateOver(vorn::MailLibrary& library, std::int64_t days,
                                                                         vorn::Date now);
    static void deleteLocalAttachments(vorn::MailLibrary& library);
    static void deleteLocalMessages(vorn::MailLibrary& library);

    static std::vector<std::string> _pathsForContentWithType(std::uint32_t type);
    static void _enumerateContentsForAccounts(vorn::MailLibrary& library, const std::vector<vorn::MailAccount>& accounts,
                                              std::uint32_t type, const Handler& handler);
    static void _enumeratePurgeableContentsWithType(vorn::MailLibrary& library, std::uint32_t type, const Handler& handler);
    static void _enumerateContentPathsAndAttributes(vorn::MailLibrary& library, const Handler& handler);
    static void _enumeratePurgeableFileInTemporaryDirectoryWithHandler(vorn::MailLibrary& library, vorn::Date now,
                                                                       const Handler& fileHandler);

    // The file-manager walk: every item below `folder`, files and folders alike.
    static void pv_enumerateAtPath(const std::string& folder, const Handler& block);
    static std::optional<PVFileAttributes> attributesOfItem(const std::string& path);
};

inline constexpr const char* PVFileSystemTotalSize = "PVFileSystemTotalSize";
inline constexpr const char* PVFileSystemFreeSize = "PVFileSystemFreeSize";
