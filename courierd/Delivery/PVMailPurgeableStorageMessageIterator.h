// Feeds the messages that a purge matches to its handler in groups of a
// fixed size (500 for the purge), counting what it handed on. The handler
// answers whether to go on; a stop cancels the current activity.
#pragma once

#include "Mail/PVLibraryMessage.h"

#include <cstdint>
#include <functional>
#include <vector>

class PVMailPurgeableStorageMessageIterator {
public:
    using Handler = std::function<bool(const std::vector<vorn::PVLibraryMessage>& batch, std::uint64_t position)>;

    PVMailPurgeableStorageMessageIterator(std::size_t maximumSize, double latency, Handler handler);

    // Adds a message; answers whether the search should go on.
    bool handleMessage(const vorn::PVLibraryMessage& message);
    bool handleItems(const std::vector<vorn::PVLibraryMessage>& items);
    void flush();  // hands on what is buffered
    bool shouldCancel() const;

    std::uint64_t position() const { return position_; }
    const Handler& handler() const { return handler_; }

private:
    std::size_t maximumSize_;
    double latency_;
    std::uint64_t position_ = 0;
    Handler handler_;
    std::vector<vorn::PVLibraryMessage> buffer_;
    bool cancelled_ = false;
};
