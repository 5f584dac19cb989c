// Session and feature tokens, the deadman authenticator's timings and the
// counted KIP transaction.
#include "PUPDeadmanTokenAuthenticator.h"
#include "PUPFeatureToken.h"
#include "PUPKIPTransaction.h"
#include "PUPObjectLifetimeKIPTransaction.h"
#include "PUPPermanentTokenAuthenticator.h"

#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(PermanentTokenAuthenticator, HasSetSemantics) {
    PUPPermanentTokenAuthenticator tokens;
    tokens.authenticateToken("A");
    tokens.authenticateToken("A");
    tokens.authenticateToken("B");
    tokens.deauthenticateToken("A");
    EXPECT_FALSE(tokens.isTokenAuthenticated("A"));
    EXPECT_EQ(tokens.authenticatedTokens(), std::set<std::string>{"B"});
}

TEST(DeadmanTokenAuthenticator, TokenLivesForTheIntervalAfterItsLastAuthentication) {
    vorn::TestRunLoop loop;
    auto tokens = std::make_shared<PUPDeadmanTokenAuthenticator>(5.0);
    tokens->authenticateToken("T");
    loop.advanceBy(4.0);
    tokens->authenticateToken("T");  // restarts its time
    loop.advanceBy(4.0);             // t = 8
    EXPECT_TRUE(tokens->isTokenAuthenticated("T"));
    loop.advanceBy(1.1);             // t = 9.1
    EXPECT_FALSE(tokens->isTokenAuthenticated("T"));

    tokens->authenticateToken("U");
    tokens->deauthenticateToken("U");
    EXPECT_FALSE(tokens->isTokenAuthenticated("U"));
    EXPECT_TRUE(tokens->authenticatedTokens().empty());
    tokens->deauthenticateToken("never");  // nothing to do
}

TEST(DeadmanTokenAuthenticator, DefaultsToFiveSeconds) {
    vorn::TestRunLoop loop;
    auto tokens = std::make_shared<PUPDeadmanTokenAuthenticator>();
    tokens->authenticateToken("T");
    loop.advanceBy(4.9);
    EXPECT_TRUE(tokens->isTokenAuthenticated("T"));
    loop.advanceBy(0.2);
    EXPECT_FALSE(tokens->isTokenAuthenticated("T"));
}

TEST(FeatureToken, SplitsAtTheLastSeparator) {
    struct Case {
        const char* string;
        std::optional<PUPFeatureToken> token;
    };
    const Case cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F-Screen",
         PUPFeatureToken("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "Screen")},
        {"GROUP:002A-client-OpenURL", PUPFeatureToken("GROUP:002A-client", "OpenURL")},
        {"a-b", PUPFeatureToken("a", "b")},
        {"no separator", std::nullopt},
        {"-feature", std::nullopt},
        {"session-", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PUPFeatureToken::initWithString(c.string), c.token) << c.string;
    PUPFeatureToken token("S-1", "Screen");
    EXPECT_EQ(token.stringValue(), "S-1-Screen");
    EXPECT_EQ(PUPFeatureToken::initWithString(token.stringValue()), token);
}

TEST(FeatureTokenDeathTest, FeatureWithTheSeparatorIsAProgrammingError) {
    EXPECT_DEATH(PUPFeatureToken("session", "Open-URL"), "Feature should not contain the character '-'");
}

TEST(KIPTransaction, CountsBeginsAndEndsWithoutGoingNegative) {
    auto& transaction = PUPKIPTransaction::sharedTransaction();
    auto start = transaction.transactionCount();
    {
        PUPObjectLifetimeKIPTransaction held;
        EXPECT_EQ(transaction.transactionCount(), start + 1);
    }
    EXPECT_EQ(transaction.transactionCount(), start);
    for (int i = 0; i < start + 2; ++i) transaction.endTransaction();
    EXPECT_EQ(transaction.transactionCount(), 0);
    transaction.beginTransaction();
    EXPECT_EQ(transaction.transactionCount(), 1);
    transaction.endTransaction();
}

}  // namespace
