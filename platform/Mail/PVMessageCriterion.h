// A message criterion of the mail library: a numeric type, a numeric qualifier
// and an expression text, or an AND / OR of criteria. The library turns a
// criterion into a query whose values are always bound parameters; the
// expression text never becomes part of the statement.
//
//   auto c = PVMessageCriterion::andCriteria({
//       PVMessageCriterion::mailboxURL("imap://ada@example.org/INBOX"),
//       PVMessageCriterion(PVMessageCriterion::DateReceived, PVMessageCriterion::LessThan, "1000")});
//   auto messages = library->loadMessages(c, 50);
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class PVMessageCriterion {
public:
    enum Type : std::int64_t {
        MatchNothing = -1,
        MatchAll = 0,
        MailboxURL = 3,       // expression: the mailbox URL text
        DateReceived = 11,    // expression: whole seconds since 1970
        ConversationID = 32,  // expression: the decimal conversation id
        Account = 40,         // expression: the account identifier
        Flagged = 101,
        Unread = 102,
        VIPSender = 103,
        IncludesMe = 104,
        ThreadNotify = 105,
        Today = 106,
        NotInLocalMailboxes = 107,  // not in the outbox, drafts or other local mailboxes
        And = 200,
        Or = 201,
    };
    enum Qualifier : std::int64_t { NoQualifier = 0, IsEqualTo = 3, LessThan = 5, GreaterThan = 6 };

    PVMessageCriterion() = default;
    PVMessageCriterion(std::int64_t type, std::int64_t qualifier, std::string expression)
        : type_(type), qualifier_(qualifier), expression_(std::move(expression)) {}

    static PVMessageCriterion andCriteria(std::vector<PVMessageCriterion> criteria);
    static PVMessageCriterion orCriteria(std::vector<PVMessageCriterion> criteria);
    static PVMessageCriterion matchNothing() { return PVMessageCriterion(MatchNothing, NoQualifier, {}); }
    static PVMessageCriterion mailboxURL(std::string url) { return {MailboxURL, IsEqualTo, std::move(url)}; }
    static PVMessageCriterion account(std::string identifier) { return {Account, IsEqualTo, std::move(identifier)}; }
    static PVMessageCriterion VIPSenderMessageCriterion() { return {VIPSender, NoQualifier, {}}; }
    static PVMessageCriterion flaggedMessageCriterion() { return {Flagged, NoQualifier, {}}; }
    static PVMessageCriterion unreadMessageCriterion() { return {Unread, NoQualifier, {}}; }
    static PVMessageCriterion includesMeCriterion() { return {IncludesMe, NoQualifier, {}}; }
    static PVMessageCriterion threadNotifyMessageCriterion() { return {ThreadNotify, NoQualifier, {}}; }
    static PVMessageCriterion todayMessageCriterion() { return {Today, NoQualifier, {}}; }

    std::int64_t type() const { return type_; }
    std::int64_t qualifier() const { return qualifier_; }
    const std::string& expression() const { return expression_; }
    const std::vector<PVMessageCriterion>& criteria() const { return children_; }

    // The WHERE clause over the messages table ("m") and the values it binds, in order.
    // `nowUnix` fixes "today" for the Today criterion.
    void appendSQL(std::string& sql, std::vector<Value>& binds, double nowUnix) const;
    std::string description() const;

    friend bool operator==(const PVMessageCriterion&, const PVMessageCriterion&) = default;

private:
    std::int64_t type_ = MatchAll;
    std::int64_t qualifier_ = NoQualifier;
    std::string expression_;
    std::vector<PVMessageCriterion> children_;
};

}  // namespace vorn
