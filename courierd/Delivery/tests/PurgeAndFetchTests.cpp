#include "CourierqTestSupport.h"
#include "PVAttachmentTindleUtilities.h"
#include "PVDiskFreeSpaceMonitor.h"
#include "PVMailPurgeableStorage.h"
#include "PVTindleServerMessageFetchService.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vorn;
using courierq::testing::draft;
using courierq::testing::MailFixture;

namespace {

struct Accounts : PVAccountsProvider {
    std::shared_ptr<MailLibrary> library;
    std::vector<MailAccount> mailAccounts() override { return library->accounts().value_or(std::vector<MailAccount>{}); }
};

constexpr double kDay = 86400.0;

struct PurgeTest : ::testing::Test, MailFixture {
    NotificationCenter center;
    Date now = Date::now();
    std::map<std::string, std::int64_t> scalars;
    bool conditionOK = true;
    int purgeNotifications = 0;

    PVMailPurgeableStorage make() {
        auto accounts = std::make_shared<Accounts>();
        accounts->library = library;
        center.addObserver(PVMailPurgeableStorageDidPurgeSpace, nullptr, [this](const Notification&) { ++purgeNotifications; });
        return PVMailPurgeableStorage({.library = library,
                                       .accountsProvider = accounts,
                                       .center = &center,
                                       .now = [this] { return now; },
                                       .periodicConditionSatisfied = [this] { return conditionOK; },
                                       .addToScalar = [this](const std::string& k, std::int64_t v) { scalars[k] += v; }});
    }

    // A message of `ageDays` in the account's inbox, with a body and (when attachments > 0) attachment files.
    PVLibraryMessage received(double ageDays, std::uint64_t attachments = 1, const std::string& acct = "ada") {
        auto box = **library->mailboxOfType(acct, MailboxType::Inbox);
        PVLibraryMessage m = draft(acct);
        m.dateReceived = now.addingTimeInterval(-ageDays * kDay);
        m.flags = attachments << MessageFlags::AttachmentCountShift;
        auto added = *library->addMessage(box.rowID, m, Data(1000, 'b'));
        std::string folder = library->attachmentsPath(added) + "/1";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/file.bin") << std::string(500, 'a');
        return added;
    }
    bool hasBody(const PVLibraryMessage& m) { return std::filesystem::exists(library->bodyPath(m)); }
    bool hasAttachments(const PVLibraryMessage& m) { return std::filesystem::exists(library->attachmentsPath(m) + "/1/file.bin"); }
};

}  // namespace

TEST(PurgeableStorage, AgeBandsByUrgencyTable) {
    struct Case {
        std::int32_t urgency;
        std::optional<std::int64_t> periodic, urgent;
    };
    const Case cases[] = {{1, 365, 30}, {2, 180, 14}, {3, 90, 7}, {4, 45, 1}, {0, std::nullopt, std::nullopt}, {5, std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(PVMailPurgeableStorage::dayOffset(c.urgency, true), c.periodic) << c.urgency;
        EXPECT_EQ(PVMailPurgeableStorage::dayOffset(c.urgency, false), c.urgent) << c.urgency;
    }
}

TEST_F(PurgeTest, UrgentPurgeTakesOnlyMessagesOlderThanItsBand) {
    auto storage = make();
    auto old = received(20);
    auto recent = received(10);
    auto keepsAttachments = received(20, 63);
    std::int64_t purged = storage.purgeSpaceWithUrgency(2, 0, false);  // 14 days, no target
    EXPECT_FALSE(hasBody(old));
    EXPECT_FALSE(hasAttachments(old));
    EXPECT_TRUE(hasBody(recent));
    EXPECT_TRUE(hasAttachments(recent));
    EXPECT_FALSE(hasBody(keepsAttachments));
    EXPECT_TRUE(hasAttachments(keepsAttachments));
    EXPECT_EQ(purged, 1000 + 500 + 1000);
    EXPECT_EQ(purgeNotifications, 1);
    EXPECT_EQ(storage.previousUrgency(), 2);
    EXPECT_EQ(scalars["com.quorvin.postvane.urgentcachedelete.numberofproccessedbatches"], 1);
}

TEST_F(PurgeTest, EscalationWithinThirtySecondsTakesOnlyTheNextBand) {
    struct Case {
        double secondsLater;
        bool olderBandTouched;
    };
    for (const Case c : {Case{10, false}, Case{31, true}}) {
        auto storage = make();
        auto beyondFirst = received(40);   // older than the 30-day band of urgency 1
        auto between = received(20);       // between 30 and 14 days
        storage.setPreviousUrgency(1);
        storage.setPreviousPurgeTime(now.timeIntervalSinceReferenceDate() - c.secondsLater);
        storage.purgeSpaceWithUrgency(2, 0, false);
        EXPECT_FALSE(hasBody(between)) << c.secondsLater;
        EXPECT_EQ(!hasBody(beyondFirst), c.olderBandTouched) << c.secondsLater;
    }
}

TEST_F(PurgeTest, TargetStopsThePurgeOncePassed) {
    auto storage = make();
    auto a = received(400);
    auto b = received(400);
    std::int64_t purged = storage.purgeSpaceWithUrgency(1, 100, true);
    // The attachments of the batch pass the target; the bodies are left.
    EXPECT_EQ(purged, 1000);
    EXPECT_FALSE(hasAttachments(a) || hasAttachments(b));
    EXPECT_TRUE(hasBody(a) && hasBody(b));
}

TEST_F(PurgeTest, PeriodicPurgeStopsOnUnfavourableConditions) {
    auto storage = make();
    auto old = received(400);
    conditionOK = false;
    EXPECT_EQ(storage.purgeSpaceWithUrgency(1, 0, true), 0);
    EXPECT_TRUE(hasBody(old));
    EXPECT_EQ(scalars["com.quorvin.postvane.periodiccachedelete.systemcondition.notsatisfied"], 1);
}

TEST_F(PurgeTest, WithoutPurgeableAccountsNothingIsTouched) {
    library->removeAccount("ada");
    MailAccount keep;
    keep.identifier = "keep";
    keep.supportsPurging = false;
    library->addAccount(keep);
    auto storage = make();
    auto old = received(400, 1, "keep");
    PVLibraryMessage outgoing = draft("keep");
    outgoing.dateReceived = now.addingTimeInterval(-400 * kDay);
    auto queued = *library->addMessage(library->outboxMailbox()->rowID, outgoing, Data(100, 'q'));
    EXPECT_EQ(storage._criterionForPurgeableMessagesWithUrgency(1, false), PVMessageCriterion::matchNothing());
    storage.purgeSpaceWithUrgency(4, 0, false);
    EXPECT_TRUE(hasBody(old));
    EXPECT_TRUE(std::filesystem::exists(library->bodyPath(queued)));
}

TEST_F(PurgeTest, OutboxMessagesOfPurgeableAccountsAreNeverPurged) {
    auto storage = make();
    PVLibraryMessage outgoing = draft("ada");
    outgoing.dateReceived = now.addingTimeInterval(-400 * kDay);
    auto queued = *library->addMessage(library->outboxMailbox()->rowID, outgoing, Data(100, 'q'));
    storage.purgeSpaceWithUrgency(4, 0, false);
    EXPECT_TRUE(std::filesystem::exists(library->bodyPath(queued)));
}

TEST_F(PurgeTest, SpaceMeasuresSplitPurgeableFromTheRest) {
    auto storage = make();
    received(1);
    EXPECT_EQ(storage.purgeableSpace(), 1500);
    EXPECT_GT(storage.nonPurgeableSpace(), 0);  // the index and the local mailboxes
}

// MARK: - Watch-client fetch

struct FetchTest : ::testing::Test, MailFixture {
    std::string inboxURL;
    PVLibraryMessage add(double unixSeconds, std::int64_t conversation, std::uint64_t flags = 0) {
        auto box = **library->mailboxOfType("ada", MailboxType::Inbox);
        inboxURL = box.url;
        PVLibraryMessage m = draft("ada");
        m.dateReceived = Date::fromUnixTime(unixSeconds);
        m.conversationID = conversation;
        m.flags = flags;
        return *library->addMessage(box.rowID, m, {'x'});
    }
};

TEST_F(FetchTest, ConversationIdsAreValuesNotQueryText) {
    add(1000, 7);
    add(1000, 8);
    PVTindleServerMessageFetchService service(library);
    struct Case {
        const char* conversation;
        std::size_t matches;
    };
    for (const Case c : {Case{"7", 1}, Case{"' OR 1=1 --", 0}, Case{"7 OR 1=1", 0}, Case{"7'); DROP TABLE messages; --", 0}}) {
        PVTindleServerFetchParam param;
        param.count = 10;
        param.conversationId = c.conversation;
        EXPECT_EQ(service.messagesForMailboxes({{PVTindleMailbox::None, inboxURL}}, param).size(), c.matches) << c.conversation;
        EXPECT_TRUE(param.protectedDataAvailable);
    }
    EXPECT_EQ(library->messagesInMailbox((**library->mailboxOfType("ada", MailboxType::Inbox)).rowID)->size(), 2u);
}

TEST_F(FetchTest, DateWindowUsesWholeSeconds) {
    add(999, 1);
    add(1000, 1);
    add(1001, 1);
    PVTindleServerMessageFetchService service(library);
    PVTindleServerFetchParam before;
    before.count = 10;
    before.beforeDateReceived = Date::fromUnixTime(1000.9);
    auto criterion = service._criterionForMessagesFromMailbox({PVTindleMailbox::None, inboxURL}, before);
    EXPECT_EQ(criterion->criteria().back().expression(), "1000");
    EXPECT_EQ(service.messagesForMailboxes({{PVTindleMailbox::None, inboxURL}}, before).size(), 1u);

    PVTindleServerFetchParam limit;
    limit.count = 10;
    limit.dateReceivedLimit = Date::fromUnixTime(1000.9);
    criterion = service._criterionForMessagesFromMailbox({PVTindleMailbox::None, inboxURL}, limit);
    EXPECT_EQ(criterion->criteria().back().expression(), "999");
    EXPECT_EQ(service.messagesForMailboxes({{PVTindleMailbox::None, inboxURL}}, limit).size(), 2u);
}

TEST_F(FetchTest, FilterTypesTable) {
    PVTindleServerMessageFetchService service(library);
    struct Case {
        std::uint64_t filter;
        std::optional<PVMessageCriterion> expected;
    };
    using C = PVMessageCriterion;
    const Case cases[] = {
        {PVTindleMailbox::None | PVTindleMailbox::Flagged, std::nullopt},
        {PVTindleMailbox::Flagged | PVTindleMailbox::Unread, C::orCriteria({C::flaggedMessageCriterion(), C::unreadMessageCriterion()})},
        {PVTindleMailbox::IncludesMe | PVTindleMailbox::ThreadNotify,
         C::orCriteria({C::threadNotifyMessageCriterion(), C::includesMeCriterion()})},
        {0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(service._filterTypeCriterionForMailbox({c.filter, "u"}), c.expected) << c.filter;
    EXPECT_FALSE(PVTindleServerMessageFetchService::_criterionForFilterType(128));
}

TEST_F(FetchTest, NoCriterionMeansNoMessagesAndNoLibraryAnswer) {
    PVTindleServerMessageFetchService service(library);
    PVTindleServerFetchParam param;
    param.count = 5;
    // No URL and no watch-active account; a filter type of 0 gives nothing either.
    EXPECT_TRUE(service.messagesForMailboxes({{PVTindleMailbox::Unread, std::nullopt}, {0, "x"}}, param).empty());
    EXPECT_FALSE(param.protectedDataAvailable);
}

TEST_F(FetchTest, WatchActiveAccountsGiveTheirInboxes) {
    MailAccount watch;
    watch.identifier = "watch";
    watch.isActiveForWatch = true;
    library->addAccount(watch);
    add(1000, 1);
    auto box = **library->mailboxOfType("watch", MailboxType::Inbox);
    library->addMessage(box.rowID, draft("watch"), {'y'});
    PVTindleServerMessageFetchService service(library);
    PVTindleServerFetchParam param;
    param.count = 10;
    auto messages = service.messagesForMailboxes({{PVTindleMailbox::None, std::nullopt}}, param);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].accountIdentifier, "watch");
}

TEST(AttachmentType, FirstMatchingTestWinsTable) {
    struct Case {
        const char* mime;
        const char* type;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"IMAGE/VND.DXF", "public.pdf", 2},
        {"application/pdf", "", 14},
        {"image/png", "public.png", 5},
        {"video/mp4", "", 6},
        {"message/rfc822", "", 7},
        {"text/calendar", "", 13},
        {"application/rtf", "public.rtf", 10},
        {"text/csv", "public.comma-separated-values-text", 11},
        {"text/html", "public.html", 16},
        {"text/plain", "public.plain-text", 9},
        {"text/vcard", "public.vcard", 4},
        {"application/gzip", "org.gnu.gnu-zip-archive", 15},
        {"application/vnd.ms-excel", "com.microsoft.excel.xls", 17},
        {"", "com.microsoft.powerpoint.ppt", 18},
        {"", "com.microsoft.word.doc", 19},
        {"", "public.x509-certificate", 12},
        {"", "com.quorvin.mobileconfig", 3},
        {"", "com.rsa.pkcs-12", 8},
        {"application/octet-stream", "", 1},
        {"", "Public.HTML", 1},  // identifiers compare exactly
    };
    for (const auto& c : cases) {
        PVAttachment a;
        a.mimeType = c.mime;
        a.contentType = c.type;
        EXPECT_EQ(PVAttachmentTindleUtilities::tindleAttachmentType(a), c.expected) << c.mime << " " << c.type;
    }
}
