// The school roster's two credential stores as diagnostics see them: the
// student's identities (one per course) and the instructors' certificates.
// Their debug information gives counts, common names, fingerprints and
// validity; never key material.
//
//   auto info = OVKRSVCredentialStoreFactory::studentCredentialStore()->debugInfo();
//   // {"Count": 1, "Credentials": [{"Course": "…:0007", "CommonNames": […], "Fingerprint": "…",
//   //   "NotBefore": <date>, "NotAfter": <date>}]}
//
// Each store reads the roster file afresh (OVKRSVConcreteRosterProvider). Main thread only.
#pragma once

#include "OrvelleKit/OVKRSVRoster.h"

#include "Foundation/Value.h"

#include <memory>

class OVKRSVCredentialStore {
public:
    enum class Kind { Student, Instructor };
    OVKRSVCredentialStore(Kind kind, std::shared_ptr<const OVKRSVRoster> roster) : kind_(kind), roster_(std::move(roster)) {}
    vorn::Dictionary debugInfo() const;

private:
    Kind kind_;
    std::shared_ptr<const OVKRSVRoster> roster_;
};

class OVKRSVCredentialStoreFactory {
public:
    static std::shared_ptr<OVKRSVCredentialStore> studentCredentialStore();
    static std::shared_ptr<OVKRSVCredentialStore> instructorCredentialStore();
};
