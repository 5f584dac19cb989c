// The rules a teacher's (remote) session is held to before any of its requests
// runs: requests only the student's own device makes are refused, a request
// that names a course must name the session's own, and the instructor a
// session reports is believed only when its certificate names that instructor.
//
//   if (auto refusal = PUPRemoteRequestPolicy::refusalForRemoteRequest(*request, sessionIdentifier))
//       log(*refusal), refuse();
//   auto instructor = PUPRemoteRequestPolicy::instructorIdentifier(reported, peerCertificateCommonName);
//
// Stateless; any thread.
#pragma once

#include "Foundation/Coding.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

class PUPRemoteRequestPolicy {
public:
    // Requests only the student's own device may make (refused on remote sessions).
    static bool isLocalOnlyRequestClassName(std::string_view requestClassName);
    // The courses a request names (every string that is a group or session identifier, anywhere in it).
    static std::set<RKMControlGroupIdentifier> coursesNamedByRequest(const vorn::Coding& request);
    // Why a remote session with this identifier may not make the request, or none when it may.
    static std::optional<std::string> refusalForRemoteRequest(const vorn::Coding& request,
                                                              const std::optional<RKMControlSessionIdentifier>& session);
    // A remote session's instructor: the identifier it reports, when its
    // certificate's common name names it ("t1", or "leader: t1 <UUID>"); else none.
    static std::optional<std::string> instructorIdentifier(const std::optional<std::string>& reported,
                                                           const std::optional<std::string>& certificateCommonName);
};
