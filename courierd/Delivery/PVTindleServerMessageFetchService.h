// Turns watch-side mailbox descriptions and a fetch parameter into one message
// criterion and loads the matching library messages. Every part of the
// criterion reaches the library as a bound value.
//
//   PVTindleServerMessageFetchService service(library);
//   PVTindleServerFetchParam param{.count = 20};
//   auto messages = service.messagesForMailboxes({{.filterType = 8, .url = inboxURL}}, param);
#pragma once

#include "Mail/MailLibrary.h"
#include "Mail/PVMessageCriterion.h"
#include "PVTindleServerFetchParam.h"

#include <memory>
#include <optional>
#include <vector>

class PVTindleServerMessageFetchService {
public:
    explicit PVTindleServerMessageFetchService(std::shared_ptr<vorn::MailLibrary> library) : library_(std::move(library)) {}

    std::vector<vorn::PVLibraryMessage> messagesForMailboxes(const std::vector<PVTindleMailbox>& mailboxes, PVTindleServerFetchParam& param);
    std::optional<vorn::PVMessageCriterion> criterionForMailboxUrl(const std::optional<std::string>& url);
    std::optional<vorn::PVMessageCriterion> _criterionForMessagesFromMailboxes(const std::vector<PVTindleMailbox>& mailboxes,
                                                                               const PVTindleServerFetchParam& param);
    std::optional<vorn::PVMessageCriterion> _criterionForMessagesFromMailbox(const PVTindleMailbox& mailbox,
                                                                             const PVTindleServerFetchParam& param);
    std::optional<vorn::PVMessageCriterion> _filterTypeCriterionForMailbox(const PVTindleMailbox& mailbox);
    static std::optional<vorn::PVMessageCriterion> _criterionForFilterType(std::uint64_t filterType);

private:
    std::shared_ptr<vorn::MailLibrary> library_;
};
