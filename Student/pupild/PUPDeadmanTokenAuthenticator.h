// A token authenticator whose tokens expire: each stays trusted for the time
// interval after its last authenticateToken (re-authenticating restarts it).
// Nothing in the daemon uses one; it can stand in for the permanent one.
//
//   auto tokens = std::make_shared<PUPDeadmanTokenAuthenticator>(5.0);
//   tokens->authenticateToken("A");     // trusted until 5 s from now
//
// Main thread only; the timers run on the main run loop's clock.
#pragma once

#include "PUPTokenAuthenticationProtocol.h"

#include "Foundation/RunLoop.h"

#include <map>
#include <memory>

class PUPDeadmanTokenAuthenticator : public PUPTokenAuthenticationProtocol,
                                     public std::enable_shared_from_this<PUPDeadmanTokenAuthenticator> {
public:
    static const std::shared_ptr<PUPDeadmanTokenAuthenticator>& sharedInstance();

    PUPDeadmanTokenAuthenticator() : PUPDeadmanTokenAuthenticator(5.0) {}
    explicit PUPDeadmanTokenAuthenticator(double timeInterval);  // must be >= 0
    ~PUPDeadmanTokenAuthenticator() override;

    double timeInterval() const { return timeInterval_; }

    bool isTokenAuthenticated(const std::string& token) const override;
    void authenticateToken(const std::string& token) override;
    // Fires the token's timer at once.
    void deauthenticateToken(const std::string& token) override;
    std::set<std::string> authenticatedTokens() const override;

private:
    void timerDidFire(const std::string& token);

    double timeInterval_;
    std::map<std::string, vorn::TimerHandle> timersByToken_;
};
