// A store that drops events older than a maximum age (by its date provider)
// after every store; reads and purges pass straight through.
//
//   auto store = std::make_shared<PUPOldEventPruningStore>(sqliteStore, provider, 18000.0);
//   store->pruneOldEvents();
//
// A maximum age that is not greater than 0 is a programming error.
#pragma once

#include "PUPDateProviderProtocol.h"
#include "PUPEventStoreProtocol.h"

#include "Foundation/UserDefaults.h"

#include <memory>
#include <string>

inline constexpr const char* kPUPLastDateProviderSessionTokenKey = "LastDateProviderSessionToken";
inline constexpr double kPUPMaximumEventAge = 18000.0;  // 5 hours

class PUPOldEventPruningStore : public PUPEventStoreProtocol {
public:
    PUPOldEventPruningStore(std::shared_ptr<PUPEventStoreProtocol> underlyingStore,
                            std::shared_ptr<PUPDateProviderProtocol> dateProvider, double maximumEventAge);

    // The daemon's store: "LogEvents.db" in "Events" under the library folder
    // (an older one directly in the library folder is removed), emptied when
    // the provider's session token differs from the one last stored in the
    // defaults, then pruned once. Failures on the way are logged; the store
    // is made in every case.
    static std::shared_ptr<PUPOldEventPruningStore> makeDaemonStore(const std::string& libraryFolder,
                                                                    const std::shared_ptr<vorn::UserDefaults>& defaults,
                                                                    std::shared_ptr<PUPDateProviderProtocol> dateProvider);

    const std::shared_ptr<PUPEventStoreProtocol>& underlyingStore() const { return underlyingStore_; }
    const std::shared_ptr<PUPDateProviderProtocol>& dateProvider() const { return dateProvider_; }
    double maximumEventAge() const { return maximumEventAge_; }

    vorn::Date earliestAllowedDate() const;
    // Failures are logged only.
    void pruneOldEvents();

    vorn::Expected<void> storeEvent(const std::shared_ptr<OVKLogEvent>& event) override;
    vorn::Expected<OVKEventLog> eventLogWithStartDate(vorn::Date startDate, vorn::Date endDate) override;
    vorn::Expected<void> purgeEventsBeforeDate(vorn::Date date) override;

private:
    std::shared_ptr<PUPEventStoreProtocol> underlyingStore_;
    std::shared_ptr<PUPDateProviderProtocol> dateProvider_;
    double maximumEventAge_;
};
