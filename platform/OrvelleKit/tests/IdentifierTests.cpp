#include "OrvelleKit/OVKRemoteEndpoint.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

const char* kOrg = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(RKMControlGroupIdentifier, StringFormRoundTripsAndBadStringsGiveNone) {
    struct Case {
        std::string text;
        std::optional<std::string> canonical;  // nullopt: refused
    };
    const std::string org = kOrg;
    const Case cases[] = {
        {org + ":002A", org + ":002A"},
        {org + ":FFFF", org + ":FFFF"},
        {org + ":0000", org + ":0000"},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f:00ab", org + ":00AB"},  // either case reads, upper case writes
        {"", std::nullopt},
        {org, std::nullopt},
        {org + ":", std::nullopt},
        {org + ":2A", std::nullopt},       // fixed width
        {org + ":1002A", std::nullopt},    // more than 16 bits
        {org + ":00G0", std::nullopt},
        {org + "-002A", std::nullopt},
        {org + ":002A-token", std::nullopt},  // a session token is not an identifier
        {"base/" + org + ":002A", std::nullopt},
        {"E621E1F8C36C495A93FC0C247A3E6E5F0000:002A", std::nullopt},
        {org + ":-02A", std::nullopt},
        {org + ": 02A", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = RKMControlGroupIdentifier::initWithString(c.text);
        ASSERT_EQ(parsed.has_value(), c.canonical.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->stringValue(), *c.canonical) << c.text;
        }
    }
}

TEST(RKMControlGroupIdentifier, GroupNumberAndOrganizationSurviveTheStringAndTheArchive) {
    RKMControlGroupIdentifier group(*vorn::UUID::fromString(kOrg), 0xBEEF);
    auto parsed = RKMControlGroupIdentifier::initWithString(group.stringValue());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, group);
    EXPECT_EQ(parsed->groupID(), 0xBEEF);

    auto bytes = vorn::KeyedArchiver::archivedData(group);
    ASSERT_TRUE(bytes);
    auto decoded = vorn::KeyedUnarchiver::unarchivedObject<RKMControlGroupIdentifier>(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(**decoded, group);
}

TEST(RKMControlGroupIdentifier, JoinsWithHyphenAndSlashSplitBackUnambiguously) {
    RKMControlGroupIdentifier group(*vorn::UUID::fromString(kOrg), 0x2D2F);  // "-" and "/" as group bytes, too
    const std::string text = group.stringValue();
    EXPECT_EQ(text.find('/'), std::string::npos);
    EXPECT_NE(text.back(), '-');
    for (const std::string token : {"", "-", "abc-def", "x/y"}) {
        std::string sessionToken = text + "-" + token;  // "<group>-<client token>"
        EXPECT_EQ(RKMControlGroupIdentifier::initWithString(sessionToken.substr(0, text.size())), group);
        EXPECT_EQ(sessionToken.substr(text.size() + 1), token);
        std::string user = token + "/" + text;  // "<base user>/<group>"
        EXPECT_EQ(RKMControlGroupIdentifier::initWithString(user.substr(user.size() - text.size())), group);
    }
}

TEST(RKMControlGroupIdentifier, BuiltInCoursesAreDistinctAndParse) {
    const RKMControlGroupIdentifier* builtIns[] = {&RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier(),
                                                   &RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier(),
                                                   &RKMControlGroupIdentifier::ovk_rsvKIPGroupIdentifier()};
    for (auto* a : builtIns) {
        EXPECT_EQ(RKMControlGroupIdentifier::initWithString(a->stringValue()), *a);
        for (auto* b : builtIns) {
            if (a != b) {
                EXPECT_NE(*a, *b);
            }
        }
    }
}

TEST(RKMControlSessionIdentifier, StringFormsRoundTripAndBadOnesGiveNone) {
    const std::string group = std::string(kOrg) + ":002A";
    struct Case {
        std::string text;
        bool valid;
        std::string leaderIP;
    };
    const Case cases[] = {
        {group, true, ""},
        {group + "@127.0.0.1:4711", true, "127.0.0.1"},
        {group + "@[::1]:4711", true, "::1"},
        {group + "@[::1]:65535", true, "::1"},
        {group + "@", false, ""},
        {group + "@127.0.0.1", false, ""},
        {group + "@127.0.0.1:65536", false, ""},
        {group + "@127.0.0.1:-1", false, ""},
        {group + "@::1:4711", false, ""},           // IPv6 needs brackets
        {group + "@[127.0.0.1]:4711", false, ""},   // brackets are for IPv6
        {group + "@localhost:4711", false, ""},     // names are not addresses
        {group + "@127.000.0.1:4711", false, ""},   // only the canonical text
        {group + "@[0:0::1]:4711", false, ""},
        {"nogroup@127.0.0.1:4711", false, ""},
    };
    for (const auto& c : cases) {
        auto parsed = RKMControlSessionIdentifier::initWithString(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->stringValue(), c.text);
        EXPECT_EQ(parsed->groupIdentifier().stringValue(), group);
        EXPECT_EQ(parsed->leaderIP(), c.leaderIP);
    }
}

TEST(RKMControlSessionIdentifier, ArchivesAsItsOwnClass) {
    auto endpoint = OVKRemoteEndpoint::make("::1", 99);
    ASSERT_TRUE(endpoint);
    RKMControlSessionIdentifier session(*RKMControlGroupIdentifier::initWithString(std::string(kOrg) + ":0001"), *endpoint);
    auto bytes = vorn::KeyedArchiver::archivedData(session);
    ASSERT_TRUE(bytes);
    auto decoded = vorn::KeyedUnarchiver::unarchivedObject<RKMControlSessionIdentifier>(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(**decoded, session);
    // An archive of another class is not taken for an identifier.
    EXPECT_FALSE(vorn::KeyedUnarchiver::unarchivedObject<RKMControlGroupIdentifier>(*bytes));
}

}  // namespace
