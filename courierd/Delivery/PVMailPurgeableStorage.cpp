#include "PVMailPurgeableStorage.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"
#include "PVDiskCacheUtilities.h"
#include "PVDiskFreeSpaceMonitor.h"
#include "PVMailPurgeableStorageMessageIterator.h"
#include "Mail/PVActivityMonitor.h"

#include <cfloat>
#include <climits>
#include <filesystem>
#include <set>

using namespace vorn;

namespace {

const Logger& generalLog() {
    static const Logger log("com.quorvin.email", "General");
    return log;
}

constexpr double kDay = 86400.0;

std::string criterionSeconds(Date date) {
    return std::to_string(static_cast<long long>(date.timeIntervalSince1970()));
}

}  // namespace

PVMailPurgeableStorage::PVMailPurgeableStorage(Configuration configuration) : configuration_(std::move(configuration)) {
    if (!configuration_.center) configuration_.center = &vorn::NotificationCenter::defaultCenter();
}

Date PVMailPurgeableStorage::now() const { return configuration_.now ? configuration_.now() : Date::now(); }

std::optional<std::int64_t> PVMailPurgeableStorage::dayOffset(std::int32_t urgency, bool isPeriodicPurge) {
    static constexpr std::int64_t periodic[] = {365, 180, 90, 45};
    static constexpr std::int64_t urgent[] = {30, 14, 7, 1};
    if (urgency < 1 || urgency > 4) return std::nullopt;
    return isPeriodicPurge ? periodic[urgency - 1] : urgent[urgency - 1];
}

std::optional<PVMessageCriterion> PVMailPurgeableStorage::_purgeableAccountsCriterion() {
    std::vector<PVMessageCriterion> parts;
    if (configuration_.accountsProvider)
        for (const auto& a : configuration_.accountsProvider->mailAccounts())
            if (a.supportsPurging) parts.push_back(PVMessageCriterion::account(a.identifier));
    if (parts.empty()) return std::nullopt;
    return PVMessageCriterion::orCriteria(std::move(parts));
}

bool PVMailPurgeableStorage::_shouldUseStartDateCriterionWithUrgency(std::int32_t urgency) {
    return urgency > 1 && urgency == previousUrgency_ + 1 &&
           now().timeIntervalSinceReferenceDate() - previousPurgeTime_ <= kStartDateWindow;
}

std::optional<PVMessageCriterion> PVMailPurgeableStorage::_startDateCriterionForPurgeableMessagesWithUrgency(std::int32_t urgency,
                                                                                                           bool isPeriodicPurge) {
    if (!_shouldUseStartDateCriterionWithUrgency(urgency)) return std::nullopt;
    auto days = dayOffset(urgency - 1, isPeriodicPurge);
    if (!days) return std::nullopt;
    Date cutoff = now().addingTimeInterval(-double(*days) * kDay + 1.0);
    return PVMessageCriterion(PVMessageCriterion::DateReceived, PVMessageCriterion::GreaterThan, criterionSeconds(cutoff));
}

PVMessageCriterion PVMailPurgeableStorage::_criterionForPurgeableMessagesWithUrgency(std::int32_t urgency, bool isPeriodicPurge) {
    auto accounts = _purgeableAccountsCriterion();
    // Without a purgeable account nothing may be purged; local mailboxes never are.
    if (!accounts) return PVMessageCriterion::matchNothing();
    auto days = dayOffset(urgency, isPeriodicPurge);
    if (!days) return PVMessageCriterion::matchNothing();  // the far past: nothing is that old
    Date cutoff = now().addingTimeInterval(-double(*days) * kDay);
    std::vector<PVMessageCriterion> parts{
        PVMessageCriterion(PVMessageCriterion::DateReceived, PVMessageCriterion::LessThan, criterionSeconds(cutoff))};
    if (auto start = _startDateCriterionForPurgeableMessagesWithUrgency(urgency, isPeriodicPurge)) parts.push_back(*start);
    parts.push_back(*accounts);
    parts.push_back(PVMessageCriterion(PVMessageCriterion::NotInLocalMailboxes, PVMessageCriterion::NoQualifier, {}));
    return PVMessageCriterion::andCriteria(std::move(parts));
}

std::int64_t PVMailPurgeableStorage::directorySize(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return 0;
    std::int64_t total = 0;
    std::filesystem::recursive_directory_iterator it(path, std::filesystem::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        if (ec.value() != ENOENT)
            generalLog().error("#PurgeableStorage Failed to compute size for %{public}@ with error %{public}@", path, ec.message());
        return 0;
    }
    for (; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) total += std::int64_t(it->file_size(ec));
    return total;
}

std::int64_t PVMailPurgeableStorage::mailboxSizes(bool purgeable) {
    std::int64_t total = 0;
    if (!configuration_.accountsProvider) return 0;
    for (const auto& a : configuration_.accountsProvider->mailAccounts()) {
        if (a.supportsPurging != purgeable) continue;
        auto boxes = configuration_.library->mailboxesForAccount(a.identifier);
        if (!boxes) continue;
        for (const auto& box : *boxes) {
            std::string path = configuration_.library->fullPath(box);
            total += directorySize(path + "/Messages") + directorySize(path + "/Attachments");
        }
    }
    return total;
}

std::int64_t PVMailPurgeableStorage::purgeableSpace() {
    return PVDiskCacheUtilities::sizeForPurgeableTemporaryDirectoryContent(*configuration_.library, now()) + mailboxSizes(true);
}

std::int64_t PVMailPurgeableStorage::nonPurgeableSpace() {
    std::int64_t total = mailboxSizes(false);
    std::set<std::string> accountFolders;
    if (configuration_.accountsProvider)
        for (const auto& a : configuration_.accountsProvider->mailAccounts()) accountFolders.insert(a.path);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(configuration_.library->mailDirectory(), ec)) {
        if (accountFolders.count(entry.path().filename().string())) continue;
        if (auto a = PVDiskCacheUtilities::attributesOfItem(entry.path().string()); a && a->size >= 0) total += a->size;
    }
    return total;
}

std::int64_t PVMailPurgeableStorage::deleteAttachmentsForMessages(const std::vector<PVLibraryMessage>& messages, const std::string&) {
    std::int64_t total = 0;
    for (const auto& m : messages) {
        std::uint64_t field = (m.flags & MessageFlags::AttachmentCountMask) >> MessageFlags::AttachmentCountShift;
        if (field == 0 || field == 63) continue;
        std::string folder = configuration_.library->attachmentsPath(m);
        std::int64_t size = directorySize(folder);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!ec) total += size;
    }
    return total;
}

std::int64_t PVMailPurgeableStorage::deleteBodiesForMessages(const std::vector<PVLibraryMessage>& messages, const std::string& mailboxPath) {
    std::set<std::string> prefixes;
    for (const auto& m : messages) prefixes.insert(std::to_string(m.libraryID));
    std::int64_t total = 0;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(mailboxPath + "/Messages", std::filesystem::directory_options::skip_permission_denied, ec), end;
    std::vector<std::filesystem::path> doomed;
    for (; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && prefixes.count(it->path().stem().string())) doomed.push_back(it->path());
    for (const auto& path : doomed) {
        std::error_code sizeError, removeError;
        auto size = std::filesystem::file_size(path, sizeError);
        if (std::filesystem::remove(path, removeError) && !sizeError) total += std::int64_t(size);
    }
    return total;
}

void PVMailPurgeableStorage::_batchEnumeratePurgeableMessagesWithUrgency(std::int32_t urgency, bool isPeriodicPurge,
                                                                         const BatchHandler& handler) {
    VORN_PARAMETER_ASSERT_NAMED(handler, "handler");
    auto condition = isPeriodicPurge && configuration_.periodicConditionSatisfied ? configuration_.periodicConditionSatisfied
                                                                                : std::function<bool()>([] { return true; });
    auto criterion = _criterionForPurgeableMessagesWithUrgency(urgency, isPeriodicPurge);
    auto& library = *configuration_.library;
    bool conditionFailed = false;
    PVMailPurgeableStorageMessageIterator iterator(kBatchSize, DBL_MAX, [&](const std::vector<PVLibraryMessage>& batch, std::uint64_t position) {
        if (!condition()) {
            conditionFailed = true;
            generalLog().info("#CacheDelete Stopping batched message purge due to unfavorable system conditions. Stopped at %lu.",
                              static_cast<unsigned long>(position));
            return false;
        }
        generalLog().info("#CacheDelete %{public}@ Purge processing %lu batch.", isPeriodicPurge ? "Periodic" : "Urgent",
                          static_cast<unsigned long>(position / kBatchSize + 1));
        std::map<std::string, std::vector<PVLibraryMessage>> groups;
        std::vector<PVLibraryMessage> unknown;
        for (const auto& m : batch) {
            auto box = library.mailboxWithID(m.mailboxID);
            if (box && *box) groups[library.fullPath(**box)].push_back(m);
            else unknown.push_back(m);
        }
        if (!unknown.empty())
            generalLog().error("#PurgeableStorage Couldn't determine mailbox file URL for %lu messages",
                               static_cast<unsigned long>(unknown.size()));
        return handler(groups);
    });
    library.iterateMessages(criterion, [&](const PVLibraryMessage& m) { return iterator.handleMessage(m); });
    if (!iterator.shouldCancel()) iterator.flush();
    std::int64_t iterations = std::int64_t(iterator.position() / kBatchSize + 1);
    if (configuration_.addToScalar) {
        if (!isPeriodicPurge) configuration_.addToScalar("com.quorvin.postvane.urgentcachedelete.numberofproccessedbatches", iterations);
        else if (!conditionFailed) configuration_.addToScalar("com.quorvin.postvane.periodiccachedelete.numberofproccessedbatches", iterations);
        else configuration_.addToScalar("com.quorvin.postvane.periodiccachedelete.systemcondition.notsatisfied", 1);
    }
    PVActivityMonitor::current()->reset();
}

std::int64_t PVMailPurgeableStorage::purgeSpaceWithUrgency(std::int32_t urgency, std::int64_t spaceTarget, bool isPeriodicPurge) {
    std::int64_t purged = 0;
    unsigned batches = 0;
    const std::int64_t limit = spaceTarget >= 1 ? spaceTarget : INT64_MAX;
    auto step = [&](const std::function<std::int64_t()>& deletion) {
        if (purged <= limit) purged += deletion();
        return purged > limit;
    };
    auto& library = *configuration_.library;
    Date started = now();
    bool done = step([&] { return PVDiskCacheUtilities::deleteTemporaryDirectoryContent(library, started); });
    if (!done) done = step([&] { return PVDiskCacheUtilities::deletePlaceholderAttachments(library, started); });
    if (!done) {
        _batchEnumeratePurgeableMessagesWithUrgency(urgency, isPeriodicPurge, [&](const auto& groups) {
            ++batches;
            for (const auto& [path, messages] : groups) {
                if (step([&] { return deleteAttachmentsForMessages(messages, path); })) return false;
                if (step([&] { return deleteBodiesForMessages(messages, path); })) return false;
            }
            return true;
        });
    }
    generalLog().info("#PurgeableStorage Finished purging %lld in %ul batches", static_cast<long long>(purged), batches);
    previousPurgeTime_ = now().timeIntervalSinceReferenceDate();
    previousUrgency_ = urgency;
    configuration_.center->post(PVMailPurgeableStorageDidPurgeSpace, this, {});
    return purged;
}
