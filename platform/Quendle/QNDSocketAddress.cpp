#include "Quendle/QNDSocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

std::optional<QNDSocketAddress> QNDSocketAddress::make(const std::string& address, std::uint16_t port) {
    QNDSocketAddress a;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        a.length = sizeof *v4;
        return a;
    }
    if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        a.family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        a.length = sizeof *v6;
        return a;
    }
    return std::nullopt;
}
