#include "Foundation/NotificationCenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct NotificationCenterTest : ::testing::Test {
    NotificationCenter center;
    std::vector<std::string> got;
    int senderA = 0, senderB = 0;

    NotificationCenter::ObserverToken observe(std::string label, std::string name, const void* sender) {
        return center.addObserver(std::move(name), sender, [this, label](const Notification& n) {
            got.push_back(label + ":" + n.name);
        });
    }
};

}  // namespace

TEST_F(NotificationCenterTest, DeliversToObserversMatchingNameAndSenderInOrder) {
    observe("any-sender", "Changed", nullptr);
    observe("from-a", "Changed", &senderA);
    observe("other-name", "Removed", nullptr);
    observe("everything", "", nullptr);

    struct Case {
        const char* name;
        const void* sender;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Changed", &senderA, {"any-sender:Changed", "from-a:Changed", "everything:Changed"}},
        {"Changed", &senderB, {"any-sender:Changed", "everything:Changed"}},
        {"Changed", nullptr, {"any-sender:Changed", "everything:Changed"}},
        {"Removed", &senderA, {"other-name:Removed", "everything:Removed"}},
        {"Unobserved", nullptr, {"everything:Unobserved"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.sender == &senderA ? " from A" : c.sender ? " from B" : ""));
        got.clear();
        center.post(c.name, c.sender);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(NotificationCenterTest, CarriesUserInfoAndTheSenderObjectOnThePostingThread) {
    auto sender = std::make_shared<std::string>("the sender");
    std::thread::id deliveredOn;
    std::string reason, senderText;
    center.addObserver("Changed", sender.get(), [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        reason = n.userInfo.string("Reason").value_or("");
        senderText = *std::static_pointer_cast<std::string>(n.object);
    });
    std::thread poster([&] { center.post("Changed", sender, Dictionary{{"Reason", "reload"}}); });
    auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(deliveredOn, posterId);
    EXPECT_EQ(reason, "reload");
    EXPECT_EQ(senderText, "the sender");
}

TEST_F(NotificationCenterTest, RemovedObserverIsNeverCalledAgainEvenMidPost) {
    NotificationCenter::ObserverToken first, second;
    first = center.addObserver("Changed", nullptr, [&](const Notification&) {
        got.push_back("first");
        center.removeObserver(first);   // itself
        center.removeObserver(second);  // a later observer of this same post
        center.addObserver("Changed", nullptr, [&](const Notification&) { got.push_back("added"); });
    });
    second = observe("second", "Changed", nullptr);
    EXPECT_TRUE(second);

    center.post("Changed");
    EXPECT_THAT(got, ElementsAre("first"));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    center.post("Changed");
    EXPECT_THAT(got, ElementsAre("first", "added"));

    center.removeObserver(first);  // already empty: harmless
    got.clear();
    auto token = observe("third", "Other", nullptr);
    center.removeObserver(token);
    center.post("Other");
    EXPECT_THAT(got, IsEmpty());
}

TEST(NotificationCenterDefault, IsOneSharedCenter) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int calls = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("DefaultCenterTestNotificationName", nullptr,
                                                                 [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("DefaultCenterTestNotificationName");
    NotificationCenter::defaultCenter().removeObserver(token);
    NotificationCenter::defaultCenter().post("DefaultCenterTestNotificationName");
    EXPECT_EQ(calls, 1);
}
