#include "PUPPermanentTokenAuthenticator.h"

#include "Foundation/Assert.h"

const std::shared_ptr<PUPPermanentTokenAuthenticator>& PUPPermanentTokenAuthenticator::sharedInstance() {
    static const auto instance = std::make_shared<PUPPermanentTokenAuthenticator>();
    return instance;
}

bool PUPPermanentTokenAuthenticator::isTokenAuthenticated(const std::string& token) const {
    VORN_PARAMETER_ASSERT_NAMED(!token.empty(), "token");
    return tokens_.count(token) > 0;
}

void PUPPermanentTokenAuthenticator::authenticateToken(const std::string& token) {
    VORN_PARAMETER_ASSERT_NAMED(!token.empty(), "token");
    tokens_.insert(token);
}

void PUPPermanentTokenAuthenticator::deauthenticateToken(const std::string& token) {
    VORN_PARAMETER_ASSERT_NAMED(!token.empty(), "token");
    tokens_.erase(token);
}

std::set<std::string> PUPPermanentTokenAuthenticator::authenticatedTokens() const { return tokens_; }
