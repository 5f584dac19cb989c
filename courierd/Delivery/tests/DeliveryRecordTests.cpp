#include "CourierqTestSupport.h"
#include "MessageDeliveryInfo.h"
#include "MessagePersistenceDeliveryInfo.h"

#include <gtest/gtest.h>

using namespace vorn;
using courierq::testing::MailFixture;

TEST(MessageDeliveryInfo, DecodesOnlyJSONObjects) {
    struct Case {
        std::optional<std::string> text;
        bool decodes;
    };
    const Case cases[] = {{std::nullopt, false}, {"[1,2]", false}, {"not json", false}, {"\"text\"", false}, {"{}", true}};
    for (const auto& c : cases) EXPECT_EQ(MessageDeliveryInfo::fromJSON(c.text).has_value(), c.decodes) << c.text.value_or("nil");

    auto empty = MessageDeliveryInfo::fromJSON("{}");
    EXPECT_EQ(empty->created(), Date(0));
    EXPECT_EQ(empty->numberOfFailures(), 0);
    EXPECT_EQ(empty->messageSize(), 0u);
    EXPECT_FALSE(empty->lastAttempt());
}

TEST(MessageDeliveryInfo, RoundTripsWithAndWithoutLastAttempt) {
    MessageDeliveryInfo info(Date(1000.25));
    info.setNumberOfFailures(3);
    info.setFailedCellularAttempts(2);
    info.setLastStatus(2);
    info.setMessageSize(10485761);
    auto json = info.encodedAsJSON();
    EXPECT_EQ(json->find("lastAttempt"), std::string::npos);
    EXPECT_EQ(*MessageDeliveryInfo::fromJSON(json), info);

    info.setLastAttempt(Date(2000.5));
    auto withAttempt = MessageDeliveryInfo::fromJSON(info.encodedAsJSON());
    EXPECT_EQ(*withAttempt, info);
}

TEST(MessagePersistenceDeliveryInfo, ParcelinkStatesOutsideOneToEightReadZero) {
    MailFixture f;
    auto outbox = f.library->outboxMailbox();
    auto message = *f.library->addMessage(outbox->rowID, courierq::testing::draft("ada"), {'x'});
    struct Case {
        const char* stored;
        std::int64_t read;
    };
    for (const Case c : {Case{"1", 1}, Case{"8", 8}, Case{"9", 0}, Case{"0", 0}, Case{"-3", 0}, Case{"abc", 0}}) {
        f.library->setMetadata(message.libraryID, kParcelinkDeliveryStateMetadataKey, std::string(c.stored));
        EXPECT_EQ(MessagePersistenceDeliveryInfo::parcelinkDeliveryStateForMessage(*f.library, message), c.read) << c.stored;
    }
    MessagePersistenceDeliveryInfo::setParcelinkDeliveryState(*f.library, 0, message);
    EXPECT_FALSE(*f.library->metadata(message.libraryID, kParcelinkDeliveryStateMetadataKey));
    EXPECT_EQ(MessagePersistenceDeliveryInfo::parcelinkDeliveryStateForMessage(*f.library, std::nullopt), 0);
    EXPECT_TRUE(MessagePersistenceDeliveryInfo::deliveryInfoForMessage(*f.library, std::nullopt));
}

TEST(QueueHelpers, PopElementTakesTheLastAndLeavesAnEmptyListEmpty) {
    std::vector<int> list{1, 2, 3};
    EXPECT_EQ(pv_popElement(list), 3);
    EXPECT_EQ(list.size(), 2u);
    std::vector<int> empty;
    EXPECT_EQ(pv_popElement(empty), std::nullopt);
    EXPECT_TRUE(pv_isEmpty(empty));
}
