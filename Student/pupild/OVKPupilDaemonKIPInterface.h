// The daemon's configuration interface, which the login window (and any peer
// holding "com.quorvin.pupild.configuration") calls directly on the daemon.
// Every method does its work on the main run loop and replies from there.
//
// Over KIP each method is a named operation with a property-list argument
// dictionary and a dictionary reply (exportedObject builds the table):
//
//   operation                                   arguments                         reply
//   fetchConfigurationType                      {}                                {"configurationType": n}
//   setAdHocConfiguration                       {"configuration": dict}           {}
//   fetchAdHocConfiguration                     {}                                {"configuration": dict}
//   setConfiguration                            {"configuration": dict | absent}  {}
//   fetchConfiguration                          {}                                {"configuration": dict | absent}
//   setActiveStudentIdentifier                  {"identifier": string | absent}   {}
//   studentDidAuthenticate                      {"student": dict}                 {}
//   fetchResourceFromURL                        {"url": string}                   {"data": data}
//   fetchSetOfActiveRestrictionUUIDsForClientType {"clientType": n}               {"restrictionUUIDs": [string]}
//
// A dictionary argument may also come flat, as a shell gives it:
// "configuration.kOVKAdHocConfigurationEnabledKey"=true makes {"configuration":
// {"kOVKAdHocConfigurationEnabledKey": true}} (each further "." one level down).
// A missing or wrong-typed argument is answered with OrvelleKit error 2
// ({kOVKInvalidParameterErrorKey: the argument's name}); failures are the
// replies' errors (OrvelleKit error 7 for a refused write).
#pragma once

#include "OrvelleKit/OVKError.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vorn {
class KIPExportedObject;
}


class OVKPupilDaemonKIPInterface {
public:
    using Completion = std::function<void(std::optional<vorn::Error>)>;

    virtual ~OVKPupilDaemonKIPInterface() = default;
    virtual void fetchConfigurationType(std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) = 0;
    virtual void setAdHocConfiguration(vorn::Dictionary configuration, Completion completion) = 0;
    virtual void fetchAdHocConfiguration(std::function<void(vorn::Dictionary, std::optional<vorn::Error>)> reply) = 0;
    virtual void setConfiguration(std::optional<vorn::Dictionary> configuration, Completion completion) = 0;
    virtual void fetchConfiguration(
        std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) = 0;
    // The completion may be empty.
    virtual void setActiveStudentIdentifier(std::optional<std::string> identifier, Completion completion) = 0;
    virtual void studentDidAuthenticate(vorn::Dictionary student, Completion completion) = 0;
    virtual void fetchResourceFromURL(std::string url,
                                      std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> reply) = 0;
    virtual void fetchSetOfActiveRestrictionUUIDsForClientType(
        std::int64_t clientType, std::function<void(std::set<std::string>, std::optional<vorn::Error>)> reply) = 0;

    // The KIP operations of an interface, each handing its call on and its reply back.
    static std::shared_ptr<vorn::KIPExportedObject> exportedObject(std::weak_ptr<OVKPupilDaemonKIPInterface> interface);
};
