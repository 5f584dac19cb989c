// What a watch client asks of a message fetch: how many, which conversation,
// and which window of received dates. The service fills in whether the
// library could read protected data.
#pragma once

#include "Foundation/Date.h"

#include <cstdint>
#include <optional>
#include <string>

struct PVTindleServerFetchParam {
    bool protectedDataAvailable = false;
    std::optional<vorn::Date> beforeDateReceived;  // only messages received before this date
    std::uint64_t count = 0;                       // at most this many
    std::optional<std::string> conversationId;     // only this conversation
    std::optional<vorn::Date> dateReceivedLimit;   // only messages received at or after this date
};

// A watch-side mailbox description: filter bits and the mailbox URL.
struct PVTindleMailbox {
    enum FilterType : std::uint64_t {
        None = 1, VIP = 2, Flagged = 4, Unread = 8, IncludesMe = 16, ThreadNotify = 32, Today = 64,
    };
    std::uint64_t filterType = 0;
    std::optional<std::string> url;
    bool hasFilterType(std::uint64_t bit) const { return (filterType & bit) != 0; }
};
