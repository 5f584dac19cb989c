// Measures how much mail data could be freed and frees it by urgency: first
// purgeable temporary files, then old placeholder attachments, then the
// attachments and bodies of old messages of accounts that allow purging,
// in batches of 500, until the target is passed. Only messages of purgeable
// accounts outside the local mailboxes (outbox, drafts, unsent) ever match.
//
//   PVMailPurgeableStorage storage({.library = library, .accountsProvider = provider});
//   std::int64_t freed = storage.purgeSpaceWithUrgency(2, 500 << 20, false);
//
// Runs on the caller's thread.
#pragma once

#include "Mail/MailLibrary.h"
#include "Mail/PVMessageCriterion.h"
#include "NotificationCenter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PVAccountsProvider {
public:
    virtual ~PVAccountsProvider() = default;
    virtual std::vector<vorn::MailAccount> mailAccounts() = 0;
};

class PVMailPurgeableStorage {
public:
    static constexpr std::size_t kBatchSize = 500;
    static constexpr double kStartDateWindow = 30.0;

    struct Configuration {
        std::shared_ptr<vorn::MailLibrary> library;
        std::shared_ptr<PVAccountsProvider> accountsProvider;
        NotificationCenter* center = nullptr;
        std::function<vorn::Date()> now;                         // default: the wall clock
        std::function<bool()> periodicConditionSatisfied;        // external power, locked, thermal level <= 1
        std::function<void(const std::string& key, std::int64_t value)> addToScalar;  // usage analytics
    };

    explicit PVMailPurgeableStorage(Configuration configuration);

    std::int64_t purgeableSpace();
    std::int64_t nonPurgeableSpace();
    std::int64_t purgeSpaceWithUrgency(std::int32_t urgency, std::int64_t spaceTarget, bool isPeriodicPurge);
    std::int64_t deleteAttachmentsForMessages(const std::vector<vorn::PVLibraryMessage>& messages, const std::string& mailboxPath);
    std::int64_t deleteBodiesForMessages(const std::vector<vorn::PVLibraryMessage>& messages, const std::string& mailboxPath);

    std::int32_t previousUrgency() const { return previousUrgency_; }
    void setPreviousUrgency(std::int32_t u) { previousUrgency_ = u; }
    double previousPurgeTime() const { return previousPurgeTime_; }
    void setPreviousPurgeTime(double t) { previousPurgeTime_ = t; }

    // Days before now of an urgency's age band; nullopt outside 1 to 4 (the far past).
    static std::optional<std::int64_t> dayOffset(std::int32_t urgency, bool isPeriodicPurge);
    vorn::PVMessageCriterion _criterionForPurgeableMessagesWithUrgency(std::int32_t urgency, bool isPeriodicPurge);
    bool _shouldUseStartDateCriterionWithUrgency(std::int32_t urgency);
    std::optional<vorn::PVMessageCriterion> _startDateCriterionForPurgeableMessagesWithUrgency(std::int32_t urgency, bool isPeriodicPurge);
    std::optional<vorn::PVMessageCriterion> _purgeableAccountsCriterion();

private:
    using BatchHandler = std::function<bool(const std::map<std::string, std::vector<vorn::PVLibraryMessage>>& groups)>;
    void _batchEnumeratePurgeableMessagesWithUrgency(std::int32_t urgency, bool isPeriodicPurge, const BatchHandler& handler);
    std::int64_t directorySize(const std::string& path);
    std::int64_t mailboxSizes(bool purgeable);
    vorn::Date now() const;

    Configuration configuration_;
    std::int32_t previousUrgency_ = -1;
    double previousPurgeTime_ = 0;
};
