// Platform services the daemon reaches before their facilities are linked in:
// the entitlements registry (<root>/system/entitlements/*.plist, executable
// path -> entitlements) and system-wide notification posts.
#pragma once

#include "Foundation/Value.h"

#include <string>
#include <sys/types.h>

// The entitlements of the process at the other end of a local socket; empty
// when its executable cannot be read or has no entry.
vorn::Dictionary PUPEntitlementsForPeer(pid_t processIdentifier, uid_t userIdentifier);
void PUPPostSystemNotification(const std::string& name);
