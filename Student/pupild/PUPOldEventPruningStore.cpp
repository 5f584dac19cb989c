#include "PUPOldEventPruningStore.h"

#include "PUPSQLiteEventStore.h"

#include "Foundation/Assert.h"
#include "Foundation/FileUtilities.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"

#include <utility>

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

}  // namespace

PUPOldEventPruningStore::PUPOldEventPruningStore(std::shared_ptr<PUPEventStoreProtocol> underlyingStore,
                                                 std::shared_ptr<PUPDateProviderProtocol> dateProvider,
                                                 double maximumEventAge)
    : underlyingStore_(std::move(underlyingStore)), dateProvider_(std::move(dateProvider)),
      maximumEventAge_(maximumEventAge) {
    VORN_PARAMETER_ASSERT_NAMED(underlyingStore_, "underlyingStore");
    VORN_PARAMETER_ASSERT_NAMED(dateProvider_, "dateProvider");
    VORN_ASSERT(maximumEventAge_ > 0, "Maximum event age is nonpositive: %@", maximumEventAge_);
}

vorn::Date PUPOldEventPruningStore::earliestAllowedDate() const {
    return dateProvider_->currentDate().addingTimeInterval(-maximumEventAge_);
}

void PUPOldEventPruningStore::pruneOldEvents() {
    auto earliest = earliestAllowedDate();
    if (auto purged = underlyingStore_->purgeEventsBeforeDate(earliest); !purged)
        generalLog().error("Failed to prune events before %{public}@. Error: %{public}@", earliest.description(),
                           purged.error().description());
}

vorn::Expected<void> PUPOldEventPruningStore::storeEvent(const std::shared_ptr<OVKLogEvent>& event) {
    auto stored = underlyingStore_->storeEvent(event);
    if (stored) pruneOldEvents();
    return stored;
}

vorn::Expected<OVKEventLog> PUPOldEventPruningStore::eventLogWithStartDate(vorn::Date startDate, vorn::Date endDate) {
    return underlyingStore_->eventLogWithStartDate(startDate, endDate);
}

vorn::Expected<void> PUPOldEventPruningStore::purgeEventsBeforeDate(vorn::Date date) {
    return underlyingStore_->purgeEventsBeforeDate(date);
}

std::shared_ptr<PUPOldEventPruningStore> PUPOldEventPruningStore::makeDaemonStore(
    const std::string& libraryFolder, const std::shared_ptr<vorn::UserDefaults>& defaults,
    std::shared_ptr<PUPDateProviderProtocol> dateProvider) {
    VORN_PARAMETER_ASSERT(dateProvider);
    auto oldDatabase = libraryFolder + "/LogEvents.db";
    if (auto removed = ovk_safeRemoveItemAtURL(oldDatabase); !removed)
        generalLog().error("Failed to delete OLD log event database at path %{public}@. Error: %{public}@", oldDatabase,
                           removed.error().description());
    // Our folder tree has no backup to be excluded from; the folder is made and that is all.
    auto folder = libraryFolder + "/Events";
    if (auto made = vorn::createDirectory(folder, 0700); !made)
        generalLog().error("Failed to create event database directory: %{public}@. Error: %{public}@", folder,
                           made.error().description());
    auto store = std::make_shared<PUPSQLiteEventStore>(folder + "/LogEvents.db");

    auto token = dateProvider->sessionToken();
    auto stored = defaults ? defaults->stringForKey(kPUPLastDateProviderSessionTokenKey) : std::nullopt;
    if (stored != token) {
        if (defaults)
            if (auto saved = defaults->setObject(vorn::Value(token), kPUPLastDateProviderSessionTokenKey); !saved)
                generalLog().error("Failed to store the date provider session token. Error: %{public}@",
                                   saved.error().description());
        if (auto purged = store->purgeEventsBeforeDate(dateProvider->distantFuture()); !purged)
            generalLog().error("Failed to purge event store due to date invalidation. Error: %{public}@",
                               purged.error().description());
    }
    auto pruning = std::make_shared<PUPOldEventPruningStore>(store, std::move(dateProvider), kPUPMaximumEventAge);
    pruning->pruneOldEvents();
    return pruning;
}
