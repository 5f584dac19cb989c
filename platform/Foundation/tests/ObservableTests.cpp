#include "Foundation/Observable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Name = Observable<std::string>;

std::string describe(const Name::Change& c) {
    std::string s = c.isInitial ? "initial" : "change";
    if (c.oldValue) s += " old=" + *c.oldValue;
    if (c.newValue) s += " new=" + *c.newValue;
    return s;
}

int kContextA, kContextB;

}  // namespace

TEST(Observable, NotifiesOnlyOnRealChange) {
    Name name{"a"};
    std::vector<std::string> got;
    name.addObserver(&kContextA, ObservingOptions::Old | ObservingOptions::New,
                     [&](const Name::Change& c) { got.push_back(describe(c)); });
    const std::pair<const char*, bool> sets[] = {{"a", false}, {"b", true}, {"b", false}, {"", true}, {"", false}};
    for (auto [value, changes] : sets) EXPECT_EQ(name.set(value), changes) << value;
    name = "c";
    EXPECT_THAT(got, ElementsAre("change old=a new=b", "change old=b new=", "change old= new=c"));
    EXPECT_EQ(name.get(), "c");
}

TEST(Observable, OptionsChooseWhatTheChangeCarries) {
    struct Case {
        ObservingOptions options;
        std::vector<std::string> expected;  // at registration, then for set("new")
    };
    const Case cases[] = {
        {ObservingOptions::None, {"change"}},
        {ObservingOptions::New, {"change new=new"}},
        {ObservingOptions::Old, {"change old=old"}},
        {ObservingOptions::Old | ObservingOptions::New, {"change old=old new=new"}},
        {ObservingOptions::Initial, {"initial", "change"}},
        {ObservingOptions::Initial | ObservingOptions::New, {"initial new=old", "change new=new"}},
        {ObservingOptions::Initial | ObservingOptions::Old | ObservingOptions::New,
         {"initial new=old", "change old=old new=new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(unsigned(c.options));
        Name name{"old"};
        std::vector<std::string> got;
        name.addObserver(nullptr, c.options, [&](const Name::Change& change) { got.push_back(describe(change)); });
        name.set("old");  // equal: nothing
        name.set("new");
        EXPECT_EQ(got, c.expected);
    }
}

TEST(Observable, ObserversAreRemovedByTokenOrContextEvenDuringACallback) {
    Name name{"0"};
    std::vector<std::string> got;
    auto log = [&](std::string who) { return [&got, who](const Name::Change&) { got.push_back(who); }; };
    ObservationToken selfRemoving;
    selfRemoving = name.addObserver(&kContextA, ObservingOptions::New, [&](const Name::Change&) {
        got.push_back("self");
        name.removeObserver(selfRemoving);
        name.removeObservers(&kContextB);  // later observers of this same change
    });
    name.addObserver(&kContextB, ObservingOptions::New, log("b1"));
    name.addObserver(&kContextB, ObservingOptions::New, log("b2"));
    ObservationToken kept = name.addObserver(&kContextA, ObservingOptions::New, log("a"));
    ObservationToken other = Name{"x"}.addObserver(nullptr, ObservingOptions::New, log("elsewhere"));

    name.set("1");
    EXPECT_THAT(got, ElementsAre("self", "a"));
    name.removeObserver(other);  // another property's token removes nothing here
    name.set("2");
    EXPECT_THAT(got, ElementsAre("self", "a", "a"));
    name.removeObserver(kept);
    EXPECT_EQ(name.observerCount(), 0u);
    got.clear();
    name.set("3");
    EXPECT_THAT(got, IsEmpty());
}
