// A numeric IPv4 or IPv6 address and a port as a socket address, for the TCP
// listener and the remote transport.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/socket.h>

struct QNDSocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;

    // None when `address` is not a numeric address.
    static std::optional<QNDSocketAddress> make(const std::string& address, std::uint16_t port);
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};
