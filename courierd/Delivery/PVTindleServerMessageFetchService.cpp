#include "PVTindleServerMessageFetchService.h"

#include <cmath>

using namespace vorn;

namespace {

std::string wholeSeconds(double seconds) { return std::to_string(static_cast<long long>(std::trunc(seconds))); }

}  // namespace

std::optional<PVMessageCriterion> PVTindleServerMessageFetchService::_criterionForFilterType(std::uint64_t filterType) {
    switch (filterType) {
    case PVTindleMailbox::VIP: return PVMessageCriterion::VIPSenderMessageCriterion();
    case PVTindleMailbox::Flagged: return PVMessageCriterion::flaggedMessageCriterion();
    case PVTindleMailbox::Unread: return PVMessageCriterion::unreadMessageCriterion();
    case PVTindleMailbox::IncludesMe: return PVMessageCriterion::includesMeCriterion();
    case PVTindleMailbox::ThreadNotify: return PVMessageCriterion::threadNotifyMessageCriterion();
    case PVTindleMailbox::Today: return PVMessageCriterion::todayMessageCriterion();
    default: return std::nullopt;
    }
}

std::optional<PVMessageCriterion> PVTindleServerMessageFetchService::_filterTypeCriterionForMailbox(const PVTindleMailbox& mailbox) {
    if (mailbox.hasFilterType(PVTindleMailbox::None)) return std::nullopt;
    std::vector<PVMessageCriterion> parts;
    for (std::uint64_t bit : {PVTindleMailbox::VIP, PVTindleMailbox::Flagged, PVTindleMailbox::Unread, PVTindleMailbox::ThreadNotify,
                              PVTindleMailbox::IncludesMe, PVTindleMailbox::Today})
        if (mailbox.hasFilterType(bit))
            if (auto c = _criterionForFilterType(bit)) parts.push_back(*c);
    if (parts.empty()) return std::nullopt;
    return PVMessageCriterion::orCriteria(std::move(parts));
}

std::optional<PVMessageCriterion> PVTindleServerMessageFetchService::criterionForMailboxUrl(const std::optional<std::string>& url) {
    if (url) return PVMessageCriterion::mailboxURL(*url);
    auto accounts = library_->accounts();
    if (!accounts) return std::nullopt;
    std::vector<PVMessageCriterion> parts;
    for (const auto& a : *accounts) {
        if (!a.isActiveForWatch) continue;
        auto box = library_->mailboxOfType(a.identifier, MailboxType::Inbox);  // type 7, not made when missing
        if (box && *box) parts.push_back(PVMessageCriterion::mailboxURL((*box)->url));
    }
    if (parts.empty()) return std::nullopt;
    return PVMessageCriterion::orCriteria(std::move(parts));
}

std::optional<PVMessageCriterion> PVTindleServerMessageFetchService::_criterionForMessagesFromMailbox(const PVTindleMailbox& mailbox,
                                                                                                     const PVTindleServerFetchParam& param) {
    if (mailbox.filterType == 0) return std::nullopt;
    auto urlCriterion = criterionForMailboxUrl(mailbox.url);
    if (!urlCriterion) return std::nullopt;
    std::vector<PVMessageCriterion> parts{*urlCriterion};
    if (auto filter = _filterTypeCriterionForMailbox(mailbox)) parts.push_back(*filter);
    if (param.beforeDateReceived)
        parts.emplace_back(PVMessageCriterion::DateReceived, PVMessageCriterion::LessThan,
                           wholeSeconds(param.beforeDateReceived->timeIntervalSince1970()));
    if (param.dateReceivedLimit)
        parts.emplace_back(PVMessageCriterion::DateReceived, PVMessageCriterion::GreaterThan,
                           wholeSeconds(param.dateReceivedLimit->timeIntervalSince1970() - 1));
    if (param.conversationId)
        parts.emplace_back(PVMessageCriterion::ConversationID, PVMessageCriterion::IsEqualTo, *param.conversationId);
    return PVMessageCriterion::andCriteria(std::move(parts));
}

std::optional<PVMessageCriterion> PVTindleServerMessageFetchService::_criterionForMessagesFromMailboxes(
    const std::vector<PVTindleMailbox>& mailboxes, const PVTindleServerFetchParam& param) {
    std::vector<PVMessageCriterion> parts;
    for (const auto& m : mailboxes)
        if (auto c = _criterionForMessagesFromMailbox(m, param)) parts.push_back(*c);
    if (parts.empty()) return std::nullopt;
    return PVMessageCriterion::orCriteria(std::move(parts));
}

std::vector<PVLibraryMessage> PVTindleServerMessageFetchService::messagesForMailboxes(const std::vector<PVTindleMailbox>& mailboxes,
                                                                                     PVTindleServerFetchParam& param) {
    auto criterion = _criterionForMessagesFromMailboxes(mailboxes, param);
    if (!criterion) return {};
    auto messages = library_->loadMessages(*criterion, param.count);
    param.protectedDataAvailable = messages.has_value();
    return messages ? *messages : std::vector<PVLibraryMessage>{};
}
