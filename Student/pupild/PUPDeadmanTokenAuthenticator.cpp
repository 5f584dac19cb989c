#include "PUPDeadmanTokenAuthenticator.h"

#include "Foundation/Assert.h"

const std::shared_ptr<PUPDeadmanTokenAuthenticator>& PUPDeadmanTokenAuthenticator::sharedInstance() {
    static const auto instance = std::make_shared<PUPDeadmanTokenAuthenticator>();
    return instance;
}

PUPDeadmanTokenAuthenticator::PUPDeadmanTokenAuthenticator(double timeInterval) : timeInterval_(timeInterval) {
    VORN_ASSERT(timeInterval >= 0, "Time interval must be nonnegative");
}

PUPDeadmanTokenAuthenticator::~PUPDeadmanTokenAuthenticator() {
    for (auto& [token, timer] : timersByToken_) timer.cancel();
}

bool PUPDeadmanTokenAuthenticator::isTokenAuthenticated(const std::string& token) const {
    VORN_PARAMETER_ASSERT_NAMED(!token.empty(), "token");
    return timersByToken_.count(token) > 0;
}

void PUPDeadmanTokenAuthenticator::authenticateToken(const std::string& token) {
    VORN_PARAMETER_ASSERT_NAMED(!token.empty(), "token");
    if (auto it = timersByToken_.find(token); it != timersByToken_.end()) it->second.cancel();
    timersByToken_[token] = vorn::RunLoop::main().after(timeInterval_, [weak = weak_from_this(), token] {
        if (auto self = weak.lock()) self->timerDidFire(token);
    });
}

void PUPDeadmanTokenAuthenticator::deauthenticateToken(const std::string& token) {
    VORN_PARAMETER_ASSERT_NAMED(!token.empty(), "token");
    auto it = timersByToken_.find(token);
    if (it == timersByToken_.end()) return;
    it->second.cancel();
    timerDidFire(token);
}

std::set<std::string> PUPDeadmanTokenAuthenticator::authenticatedTokens() const {
    std::set<std::string> tokens;
    for (const auto& [token, timer] : timersByToken_) tokens.insert(token);
    return tokens;
}

void PUPDeadmanTokenAuthenticator::timerDidFire(const std::string& token) { timersByToken_.erase(token); }
