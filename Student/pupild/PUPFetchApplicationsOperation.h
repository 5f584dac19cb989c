// Serves OVKFetchApplicationsRequest: the asked (or every installed) app's
// description, with its icon and badge icon, from the application-information
// service. All asks go out at once; the result waits for every answer. An app
// the service cannot describe is logged and left out; an icon over 64 KiB too.
#pragma once

#include "PUPApplicationProviding.h"
#include "PUPTaskOperation.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PUPFetchApplicationsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchApplicationsOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    using Applications = std::map<std::string, OVKApplication>;
    // The apps of `identifiers` (none: the installed ones) by bundle identifier, on the main thread.
    static void fetchApplications(std::optional<std::vector<std::string>> identifiers, bool includeBadgeIcon,
                                  const std::shared_ptr<PUPApplicationProviding>& provider, std::function<void(Applications)> completion);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    std::shared_ptr<PUPApplicationProviding> appProvider_;
};
