#include "PUPInvitationIdentityTableEntry.h"

#include <cstdio>

std::string PUPInvitationIdentityTableEntry::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string ports = "{(";
    for (auto port : ports_) ports += (ports.size() > 2 ? ", " : "") + std::to_string(port);
    ports += ")}";
    return std::string("<PUPInvitationIdentityTableEntry: ") + address +
           " { identity = " + (identity_ ? identity_->description() : "(null)") + ", ports = " + ports + "}>";
}
