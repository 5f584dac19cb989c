// The tokens the daemon trusts: session tokens, and feature tokens that remember
// a student's allow for one session. Main thread only; a token is never empty.
#pragma once

#include <set>
#include <string>

class PUPTokenAuthenticationProtocol {
public:
    virtual ~PUPTokenAuthenticationProtocol() = default;
    virtual bool isTokenAuthenticated(const std::string& token) const = 0;
    virtual void authenticateToken(const std::string& token) = 0;
    virtual void deauthenticateToken(const std::string& token) = 0;
    virtual std::set<std::string> authenticatedTokens() const = 0;
};
