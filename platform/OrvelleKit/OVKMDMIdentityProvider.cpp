#include "OrvelleKit/OVKMDMIdentityProvider.h"

#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKKeychainProvider.h"

std::optional<vorn::Data> OVKMDMIdentityProvider::mdmIdentityPersistentID() {
    // Read afresh: device management may have enrolled the device since, and
    // reading posts nothing (the shared connection's reload would).
    return vorn::MCProfileConnection(vorn::MCProfileConnection::defaultStateFile()).mdmIdentityPersistentID();
}

std::optional<std::string> OVKMDMIdentityProvider::mdmIdentityCommonName() {
    auto reference = mdmIdentityPersistentID();
    auto keychain = reference ? OVKKeychainProvider::sharedProvider().keychain() : nullptr;
    auto certificate = keychain ? keychain->certificateWithPersistentID(*reference) : nullptr;
    if (!certificate || certificate->commonNames().empty()) return std::nullopt;
    return certificate->commonNames().front();
}
