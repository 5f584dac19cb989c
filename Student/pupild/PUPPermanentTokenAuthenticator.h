// The daemon's session token authenticator: a token stays trusted until it is
// deauthenticated (set semantics: authenticating twice needs one deauthenticate).
//
//   auto& tokens = PUPPermanentTokenAuthenticator::sharedInstance();
//   tokens->authenticateToken(sessionToken);
//   tokens->isTokenAuthenticated(PUPFeatureToken(sessionToken, "Screen").stringValue());
//
// Main thread only; nothing is persisted.
#pragma once

#include "PUPTokenAuthenticationProtocol.h"

#include <memory>

class PUPPermanentTokenAuthenticator : public PUPTokenAuthenticationProtocol {
public:
    static const std::shared_ptr<PUPPermanentTokenAuthenticator>& sharedInstance();

    bool isTokenAuthenticated(const std::string& token) const override;
    void authenticateToken(const std::string& token) override;
    void deauthenticateToken(const std::string& token) override;
    std::set<std::string> authenticatedTokens() const override;

private:
    std::set<std::string> tokens_;
};
