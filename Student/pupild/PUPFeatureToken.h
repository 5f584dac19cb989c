// A session token joined with one feature ("<session token>-<feature>"): the
// token that remembers a student's allow of that feature for that session.
//
//   PUPFeatureToken token(context->sessionToken(), "ScreenObservation");
//   authenticator->authenticateToken(token.stringValue());
//   auto parsed = PUPFeatureToken::initWithString(stored);   // split at the last '-'
//
// The feature never contains '-', so the string splits back unambiguously even
// when the session token does. A plain value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class PUPFeatureToken {
public:
    // Both parts must be present; the feature must not contain '-'.
    PUPFeatureToken(std::string sessionToken, std::string feature);
    // None for a string without '-' (no session-token part).
    static std::optional<PUPFeatureToken> initWithString(std::string_view string);

    const std::string& sessionToken() const { return sessionToken_; }
    const std::string& feature() const { return feature_; }
    std::string stringValue() const { return sessionToken_ + "-" + feature_; }

    friend bool operator==(const PUPFeatureToken&, const PUPFeatureToken&) = default;

private:
    std::string sessionToken_;
    std::string feature_;
};
