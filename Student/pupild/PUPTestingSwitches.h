// The daemon's testing switches, read only from its own defaults domain
// ("com.quorvin.pupild" under the root), never from another domain the
// process may have been given. A value of the wrong type counts as absent.
//
//   if (PUPTestingSwitches::certificateSwitchIs("stage")) ...
#pragma once

#include <cstdint>
#include <string>

class PUPTestingSwitches {
public:
    static constexpr const char* kDaemonDefaultsDomain = "com.quorvin.pupild";
    // "CERTIFICATE", compared case-insensitively.
    static bool certificateSwitchIs(const std::string& value);
    static bool expireStudentCredentials();             // "ExpireStudentCredentials"
    static std::int64_t numberExpiredInstructorCertificates();  // "NumberExpiredInstructorCertificates"
};
