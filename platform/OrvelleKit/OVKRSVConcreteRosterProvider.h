// The school roster simulated from a file: Roster.plist under the root's
// OrvelleKit folder (format in OVKRSVRoster.h). refresh() re-reads it; a
// missing or unreadable file means no roster (the reason is logged). Ingested
// certificates are written back into the file, atomically.
//
//   auto provider = OVKRSVConcreteRosterProvider::studentRosterProvider();
//   provider->roster().addObserver(&kContext, ObservingOptions::New, [](auto& change) { ... });
//
// Main thread only.
#pragma once

#include "OrvelleKit/OVKRSVRosterProviding.h"

#include <string>

class OVKRSVConcreteRosterProvider : public OVKRSVRosterProviding {
public:
    static std::shared_ptr<OVKRSVConcreteRosterProvider> studentRosterProvider();
    static std::string defaultFilePath();
    explicit OVKRSVConcreteRosterProvider(std::string path);

    vorn::Observable<std::shared_ptr<const OVKRSVRoster>>& roster() override { return roster_; }
    void refresh() override;
    vorn::Expected<void> ingestCertificates(const std::vector<vorn::Data>& certificates,
                                            const std::string& trustedUserIdentifier) override;

    static vorn::Expected<OVKRSVRoster> rosterFromDictionary(const vorn::Dictionary& d);

private:
    std::string path_;
    vorn::Observable<std::shared_ptr<const OVKRSVRoster>> roster_;
    vorn::Dictionary stored_;
};
