#include "Foundation/Error.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UUID.h"
#include "Foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vorn;

TEST(Dictionary, WrongTypeReadsAsAbsentAndMissingNumberReadsZero) {
    Dictionary d{{"Name", "Room 4"}, {"Count", 3}, {"Flag", true}, {"Ratio", 2.5}, {"Nested", Dictionary{{"a", 1}}}};
    EXPECT_EQ(d.string("Name"), "Room 4");
    EXPECT_FALSE(d.string("Count").has_value());
    EXPECT_EQ(d.integer("Count"), 3);
    EXPECT_EQ(d.integer("Missing"), 0);
    EXPECT_EQ(d.integer("Name"), 0);
    EXPECT_EQ(d.integer("Ratio"), 2);
    EXPECT_TRUE(d.boolValue("Flag"));
    EXPECT_TRUE(d.boolValue("Count"));
    EXPECT_FALSE(d.boolValue("Name"));
    EXPECT_EQ(d.array("Nested"), nullptr);
    ASSERT_NE(d.dictionary("Nested"), nullptr);
    EXPECT_EQ(d.dictionary("Nested")->integer("a"), 1);
}

TEST(Value, RealCoercionSaturatesInsteadOfOverflowing) {
    EXPECT_EQ(Value(std::nan("")).integerValue(), 0);
    EXPECT_EQ(Value(1e300).integerValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Value(-1e300).integerValue(), std::numeric_limits<std::int64_t>::min());
}

TEST(UUID, StringFormIsUpperCaseAndParsingRejectsMalformedText) {
    auto u = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC+0C247A3E6E5F"})
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
    UUID r = UUID::random();
    EXPECT_EQ(UUID::fromString(r.uuidString()), r);
    EXPECT_NE(UUID::random(), r);
}

TEST(Error, DescriptionNamesDomainCodeAndRoundTripsThroughDictionary) {
    Error e("QNDErrorDomain", 404, {{"kQNDInvalidParameterErrorKey", "request"}});
    EXPECT_NE(e.description().find("Domain=QNDErrorDomain Code=404"), std::string::npos);
    EXPECT_EQ(Error::fromDictionary(e.toDictionary()), e);
    EXPECT_FALSE(Error::fromDictionary(Dictionary{{"domain", 1}}));
}

TEST(Date, ReferenceDateAndDistantDates) {
    EXPECT_EQ(Date(0).description(), "2001-01-01T00:00:00Z");
    EXPECT_LT(Date::distantPast(), Date(0));
    EXPECT_GT(Date::distantFuture(), Date::now());
}

TEST(Dictionary, SetAppendingMatchesSetInAnyKeyOrder) {
    const std::vector<std::vector<std::string>> orders = {{"a", "b", "c"}, {"c", "b", "a"}, {"b", "a", "c", "a"}, {"a", "a"}};
    for (const auto& order : orders) {
        Dictionary viaSet, viaAppending;
        int n = 0;
        for (const auto& key : order) {
            viaSet.set(key, n);
            viaAppending.setAppending(key, n);
            ++n;
        }
        EXPECT_EQ(viaAppending, viaSet);  // the last value of a repeated key wins in both
    }
}

// Error domains, user-info keys and notices a peer may see carry our own names.
TEST(Error, PlatformDomainsKeysAndNoticesAreVornNames) {
    for (std::string name : {vorn::kVornFoundationErrorDomain, vorn::kPOSIXErrorDomain, vorn::kLocalizedDescriptionKey,
                             vorn::kUnderlyingErrorKey, vorn::kFilePathErrorKey, vorn::kDebugDescriptionErrorKey,
                             vorn::kCoderClassNameErrorKey, vorn::kCurrentLocaleDidChangeNotification})
        EXPECT_EQ(name.rfind("Vorn", 0), 0u) << name;
}
