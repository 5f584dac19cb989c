#include "Mail/PVMessageCriterion.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vorn {
namespace {

// A whole decimal number and nothing else; anything else is not a number.
bool parseInteger(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    out = v;
    return true;
}

const char* comparison(std::int64_t qualifier) {
    switch (qualifier) {
    case PVMessageCriterion::LessThan: return " < ?";
    case PVMessageCriterion::GreaterThan: return " > ?";
    case PVMessageCriterion::IsEqualTo: return " = ?";
    default: return nullptr;
    }
}

}  // namespace

PVMessageCriterion PVMessageCriterion::andCriteria(std::vector<PVMessageCriterion> criteria) {
    PVMessageCriterion c(And, NoQualifier, {});
    c.children_ = std::move(criteria);
    return c;
}

PVMessageCriterion PVMessageCriterion::orCriteria(std::vector<PVMessageCriterion> criteria) {
    PVMessageCriterion c(Or, NoQualifier, {});
    c.children_ = std::move(criteria);
    return c;
}

void PVMessageCriterion::appendSQL(std::string& sql, std::vector<Value>& binds, double nowUnix) const {
    switch (type_) {
    case And:
    case Or: {
        if (children_.empty()) {
            sql += type_ == And ? "1" : "0";
            return;
        }
        sql += '(';
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (i) sql += type_ == And ? " AND " : " OR ";
            children_[i].appendSQL(sql, binds, nowUnix);
        }
        sql += ')';
        return;
    }
    case MatchAll: sql += "1"; return;
    case MatchNothing: sql += "0"; return;
    case MailboxURL:
        sql += "m.mailbox IN (SELECT ROWID FROM mailboxes WHERE url = ?)";
        binds.emplace_back(expression_);
        return;
    case Account:
        sql += "m.account = ?";
        binds.emplace_back(expression_);
        return;
    case DateReceived:
    case ConversationID: {
        std::int64_t number = 0;
        const char* op = comparison(qualifier_);
        if (!op || !parseInteger(expression_, number)) {
            sql += "0";  // not a number: matches nothing
            return;
        }
        sql += type_ == DateReceived ? "CAST(m.date_received AS INTEGER)" : "m.conversation_id";
        sql += op;
        binds.emplace_back(number);
        return;
    }
    case Flagged: sql += "(m.flags & 16) != 0"; return;
    case Unread: sql += "(m.flags & 1) = 0"; return;
    case VIPSender: sql += "m.vip != 0"; return;
    case IncludesMe: sql += "m.includes_me != 0"; return;
    case ThreadNotify: sql += "m.thread_notify != 0"; return;
    case Today: {
        double startOfDay = std::floor(nowUnix / 86400.0) * 86400.0;
        sql += "m.date_received >= ?";
        binds.emplace_back(startOfDay);
        return;
    }
    case NotInLocalMailboxes:
        sql += "m.mailbox IN (SELECT ROWID FROM mailboxes WHERE is_local = 0)";
        return;
    default: sql += "0"; return;
    }
}

std::string PVMessageCriterion::description() const {
    if (type_ == And || type_ == Or) {
        std::string out = type_ == And ? "AND(" : "OR(";
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (i) out += ", ";
            out += children_[i].description();
        }
        return out + ")";
    }
    return "<criterion " + std::to_string(type_) + "/" + std::to_string(qualifier_) + ">";
}

}  // namespace vorn
