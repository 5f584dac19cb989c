// The entitlements registry: which rights each installed program holds.
//
// Every <root>/system/entitlements/*.plist is a dictionary that maps an
// executable's absolute path to its entitlements dictionary:
//
//   { "/usr/libexec/doorvey": { "com.quorvin.pupild.configuration": true,
//                               "com.quorvin.lobbyd.Doorvey.entitlement": true,
//                               "KIPRequiredUserID": 501 } }          // optional
//
// Files are read in name order; a path listed twice takes its keys from both,
// the later file winning on a clash. "KIPRequiredUserID", when present, ties
// the entry to that uid: a process of another uid holds nothing from it (the
// key itself is not an entitlement). Paths are compared after resolving
// symbolic links. A file that cannot be read or is not such a dictionary is
// logged and skipped; a peer with no entry holds nothing.
//
//   auto registry = KIPEntitlements::load();
//   Dictionary rights = registry.entitlementsFor(peer);
#pragma once

#include "Foundation/Value.h"
#include "KIP/KIPPeer.h"

#include <map>
#include <string>

namespace vorn {

inline constexpr const char* kKIPRequiredUserIDKey = "KIPRequiredUserID";

class KIPEntitlements {
public:
    // Reads <systemFolder>/entitlements/*.plist (default: the root's system folder).
    static KIPEntitlements load();
    static KIPEntitlements load(const std::string& systemFolder);

    Dictionary entitlementsFor(const KIPPeer& peer) const;
    Dictionary entitlementsForExecutable(const std::string& path, uid_t uid) const;
    std::size_t entryCount() const { return entries_.size(); }

private:
    std::map<std::string, Dictionary> entries_;
};

}  // namespace vorn
