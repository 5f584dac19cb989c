// The configuration manager's type as an observable value: read again after every
// re-evaluation the manager announces, so observers hear real changes only.
//
//   auto types = PUPConfigurationManagerTypeProvider::make(manager);
//   auto gate = PUPConfigurationTypeCheckingCourseInvitationBrowser::make(base, types);
//
// Main thread only.
#pragma once

#include "PUPConfigurationManager.h"
#include "PUPConfigurationTypeProviding.h"

#include "Foundation/NotificationCenter.h"

#include <memory>

class PUPConfigurationManagerTypeProvider : public PUPConfigurationTypeProviding,
                                            public std::enable_shared_from_this<PUPConfigurationManagerTypeProvider> {
public:
    static std::shared_ptr<PUPConfigurationManagerTypeProvider> make(std::shared_ptr<PUPConfigurationManager> manager);
    ~PUPConfigurationManagerTypeProvider() override;
    vorn::Observable<std::uint64_t>& configurationType() override { return type_; }

    explicit PUPConfigurationManagerTypeProvider(std::shared_ptr<PUPConfigurationManager> manager);  // use make()

private:
    std::shared_ptr<PUPConfigurationManager> manager_;
    vorn::Observable<std::uint64_t> type_;
    vorn::NotificationCenter::ObserverToken observer_;
};
