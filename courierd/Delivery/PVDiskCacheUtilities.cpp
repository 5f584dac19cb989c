#include "PVDiskCacheUtilities.h"

#include "Foundation/Assert.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double kDay = 86400.0;
constexpr double kPurgeableTemporaryAge = 30 * 60.0;

vorn::Date toDate(const struct statx_timestamp& t) {
    return vorn::Date::fromUnixTime(double(t.tv_sec) + double(t.tv_nsec) / 1e9);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool removeItem(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

}  // namespace

std::optional<PVFileAttributes> PVDiskCacheUtilities::attributesOfItem(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    PVFileAttributes a;
    a.size = static_cast<std::int64_t>(st.stx_size);
    a.linkCount = st.stx_nlink;
    a.modificationDate = toDate(st.stx_mtime);
    a.creationDate = (st.stx_mask & STATX_BTIME) ? toDate(st.stx_btime) : toDate(st.stx_mtime);
    a.isDirectory = S_ISDIR(st.stx_mode);
    return a;
}

void PVDiskCacheUtilities::pv_enumerateAtPath(const std::string& folder, const Handler& block) {
    VORN_PARAMETER_ASSERT_NAMED(block, "block");
    // Take the listing first, so handlers may remove what they are given.
    std::vector<std::string> paths;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) paths.push_back(it->path().string());
    for (const auto& path : paths) {
        bool stop = false;
        block(path, attributesOfItem(path), stop);
        if (stop) return;
    }
}

vorn::Expected<vorn::Dictionary> PVDiskCacheUtilities::systemSpaceWithError(vorn::MailLibrary& library) {
    struct statvfs st {};
    if (::statvfs(library.mailDirectory().c_str(), &st) != 0)
        return vorn::makeUnexpected(vorn::posixError(errno, library.mailDirectory()));
    vorn::Dictionary d;
    d.set(PVFileSystemTotalSize, static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize);
    d.set(PVFileSystemFreeSize, static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize);
    return d;
}

vorn::Dictionary PVDiskCacheUtilities::mailSpaceWithError(vorn::MailLibrary& library, std::optional<vorn::Error>* error) {
    std::uint64_t total = 0, messages = 0, attachments = 0, headers = 0;
    _enumerateContentPathsAndAttributes(library, [&](const std::string& path, const std::optional<PVFileAttributes>& a, bool&) {
        std::uint64_t size = a ? static_cast<std::uint64_t>(a->size) : 0;
        total += size;
        if (path.find("/Attachments/") != std::string::npos) attachments += size;
        else if (path.find("/Messages/") != std::string::npos) messages += size;
        else headers += size;
    });
    if (error) *error = std::nullopt;
    return vorn::Dictionary{{"PVMailTotalCacheSize", total},
                            {"PVMailMessageCacheSize", messages},
                            {"PVMailAttachmentCacheSize", attachments},
                            {"PVMailHeaderCacheSize", headers}};
}

void PVDiskCacheUtilities::_enumeratePurgeableFileInTemporaryDirectoryWithHandler(vorn::MailLibrary& library, vorn::Date now,
                                                                                  const Handler& fileHandler) {
    VORN_PARAMETER_ASSERT_NAMED(fileHandler, "fileHandler");
    vorn::Date cutoff = now.addingTimeInterval(-kPurgeableTemporaryAge);
    // The library's own scratch folder: the shared temporary folder holds other programs' files.
    pv_enumerateAtPath(library.temporaryDirectory(), [&](const std::string& path, const std::optional<PVFileAttributes>& a, bool& stop) {
        if (a && a->modificationDate < cutoff) fileHandler(path, a, stop);
    });
}

std::int64_t PVDiskCacheUtilities::sizeForPurgeableTemporaryDirectoryContent(vorn::MailLibrary& library, vorn::Date now) {
    std::int64_t total = 0;
    _enumeratePurgeableFileInTemporaryDirectoryWithHandler(library, now, [&](const std::string&, const std::optional<PVFileAttributes>& a, bool&) {
        if (a && a->linkCount == 1 && !a->isDirectory) total += a->size;
    });
    return total;
}

std::int64_t PVDiskCacheUtilities::deleteTemporaryDirectoryContent(vorn::MailLibrary& library, vorn::Date now) {
    std::int64_t total = 0;
    _enumeratePurgeableFileInTemporaryDirectoryWithHandler(library, now, [&](const std::string& path, const std::optional<PVFileAttributes>& a, bool&) {
        auto fresh = attributesOfItem(path);
        if (!fresh) return;
        bool removed = removeItem(path);
        if (removed && fresh->linkCount == 1 && !fresh->isDirectory) total += fresh->size;
        (void)a;
    });
    return total;
}

std::int64_t PVDiskCacheUtilities::deletePlaceholderAttachments(vorn::MailLibrary& library, vorn::Date now) {
    return deletePlaceholderAttachmentsWithCreationDateOver(library, 30, now);
}

std::int64_t PVDiskCacheUtilities::deletePlaceholderAttachmentsWithCreationDateOver(vorn::MailLibrary& library, std::int64_t days,
                                                                                   vorn::Date now) {
    vorn::Date cutoff = now.addingTimeInterval(-double(days) * kDay);
    std::int64_t total = 0;
    pv_enumerateAtPath(library.placeholderDirectory(), [&](const std::string& path, const std::optional<PVFileAttributes>& a, bool&) {
        if (!a || !(a->creationDate < cutoff)) return;
        total += a->size;
        removeItem(path);
    });
    return total;
}

std::vector<std::string> PVDiskCacheUtilities::_pathsForContentWithType(std::uint32_t type) {
    std::vector<std::string> out;
    if (type & PVContentTypeAttachment) out.push_back("/Attachments");
    if (type & PVContentTypeMessage) out.push_back("/Messages");
    return out;
}

void PVDiskCacheUtilities::_enumerateContentsForAccounts(vorn::MailLibrary& library, const std::vector<vorn::MailAccount>& accounts,
                                                         std::uint32_t type, const Handler& handler) {
    VORN_PARAMETER_ASSERT_NAMED(handler, "handler");
    auto folders = _pathsForContentWithType(type);
    std::vector<std::string> mailboxPaths;
    for (const auto& account : accounts) {
        auto boxes = library.mailboxesForAccount(account.identifier);
        if (!boxes) continue;
        for (const auto& box : *boxes)
            if (!box.isLocal) mailboxPaths.push_back(library.fullPath(box));
    }
    for (const auto& mailboxPath : mailboxPaths) {
        for (const auto& folder : folders) {
            bool stopped = false;
            pv_enumerateAtPath(mailboxPath + folder, [&](const std::string& path, const std::optional<PVFileAttributes>& a, bool& stop) {
                handler(path, a, stop);
                stopped = stop;
            });
            if (stopped) return;
        }
    }
}

void PVDiskCacheUtilities::_enumeratePurgeableContentsWithType(vorn::MailLibrary& library, std::uint32_t type, const Handler& handler) {
    VORN_PARAMETER_ASSERT_NAMED(handler, "handler");
    std::vector<vorn::MailAccount> purgeable;
    if (auto accounts = library.accounts())
        for (const auto& a : *accounts)
            if (a.supportsPurging) purgeable.push_back(a);
    _enumerateContentsForAccounts(library, purgeable, type, handler);
}

void PVDiskCacheUtilities::_enumerateContentPathsAndAttributes(vorn::MailLibrary& library, const Handler& handler) {
    VORN_PARAMETER_ASSERT_NAMED(handler, "handler");
    pv_enumerateAtPath(library.mailDirectory(), handler);
}

void PVDiskCacheUtilities::deleteLocalAttachments(vorn::MailLibrary& library) {
    _enumeratePurgeableContentsWithType(library, PVContentTypeAttachment,
                                        [](const std::string& path, const std::optional<PVFileAttributes>&, bool&) { removeItem(path); });
}

void PVDiskCacheUtilities::deleteLocalMessages(vorn::MailLibrary& library) {
    // Message folders of local mailboxes hold the only copy of unsent mail.
    std::vector<std::string> keep;
    if (auto boxes = library.mailboxes())
        for (const auto& box : *boxes)
            if (box.isLocal) keep.push_back(library.fullPath(box) + "/Messages");
    _enumerateContentPathsAndAttributes(library, [&](const std::string& path, const std::optional<PVFileAttributes>&, bool&) {
        if (!endsWith(path, "/Messages")) return;
        for (const auto& k : keep)
            if (path == k) return;
        removeItem(path);
    });
}
