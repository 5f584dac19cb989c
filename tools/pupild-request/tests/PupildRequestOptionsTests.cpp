#include "PupildRequest.h"

#include "Foundation/KeyedArchiver.h"

#include <gtest/gtest.h>

namespace {

TEST(PupildRequestOptions, FieldsComeJoinedToTheNameOrAsTheirOwnArgument) {
    const std::string fields = R"({"groupIdentifier": {"$class": "RKMControlGroupIdentifier", "stringValue": "X"}, "requestingUnenroll": true})";
    auto apart = pupild_request::parseOptions({"--stay", "OVKSetRequestingUnenrollmentFromControlGroupRequest", fields});
    auto joined = pupild_request::parseOptions({"OVKSetRequestingUnenrollmentFromControlGroupRequest " + fields});
    ASSERT_TRUE(apart) << apart.error().localizedDescription();
    ASSERT_TRUE(joined) << joined.error().localizedDescription();
    EXPECT_TRUE(apart->stay);
    EXPECT_EQ(apart->request->className(), "OVKSetRequestingUnenrollmentFromControlGroupRequest");
    EXPECT_EQ(vorn::KeyedArchiver::archivedData(*apart->request), vorn::KeyedArchiver::archivedData(*joined->request));

    auto plain = pupild_request::parseOptions({});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->request->className(), "OVKEmptyRequest");
}

TEST(PupildRequestOptions, BadUsageIsRefusedWithAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {"NotARequest"},
        {"OVKEmptyRequest", "{not json"},
        {"OVKEmptyRequest", "{}", "extra"},
        {"--timeout", "soon"},
        {"--timeout", "-1"},
        {"--root"},
        {"--bogus"},
    };
    for (const auto& arguments : cases) {
        auto options = pupild_request::parseOptions(arguments);
        ASSERT_FALSE(options) << arguments.front();
        EXPECT_EQ(options.error().code, 64);
        EXPECT_FALSE(options.error().localizedDescription().empty());
    }
    auto help = pupild_request::parseOptions({"--help"});
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
}

}  // namespace
