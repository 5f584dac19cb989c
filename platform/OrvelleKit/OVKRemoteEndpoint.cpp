#include "OrvelleKit/OVKRemoteEndpoint.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <arpa/inet.h>

#include <charconv>

std::optional<std::string> ovk_stringWithIPAddress(std::string_view address) {
    if (address.empty() || address.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    std::string text(address);
    char out[INET6_ADDRSTRLEN];
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        if (!inet_ntop(AF_INET, bytes, out, sizeof out)) return std::nullopt;
        return std::string(out);
    }
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
        if (!inet_ntop(AF_INET6, bytes, out, sizeof out)) return std::nullopt;
        return std::string(out);
    }
    return std::nullopt;
}

std::optional<OVKRemoteEndpoint> OVKRemoteEndpoint::make(std::string_view ipAddress, std::uint16_t port) {
    auto canonical = ovk_stringWithIPAddress(ipAddress);
    if (!canonical) return std::nullopt;
    OVKRemoteEndpoint endpoint;
    endpoint.ipAddress_ = std::move(*canonical);
    endpoint.port_ = port;
    return endpoint;
}

std::optional<OVKRemoteEndpoint> OVKRemoteEndpoint::initWithString(std::string_view text) {
    std::string_view address;
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        address = text.substr(1, close - 1);
        if (address.find(':') == std::string_view::npos) return std::nullopt;  // brackets are for IPv6 only
        portText = text.substr(close + 2);
    } else {
        auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        address = text.substr(0, colon);
        if (address.find(':') != std::string_view::npos) return std::nullopt;  // IPv6 needs brackets
        portText = text.substr(colon + 1);
    }
    if (portText.empty() || portText.size() > 5) return std::nullopt;
    unsigned port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || port > 65535) return std::nullopt;
    auto endpoint = make(address, std::uint16_t(port));
    // Only the canonical text parses, so equal endpoints have equal strings.
    if (!endpoint || endpoint->ipAddress_ != address) return std::nullopt;
    return endpoint;
}

std::string OVKRemoteEndpoint::stringValue() const {
    std::string port = std::to_string(port_);
    return isIPv6() ? "[" + ipAddress_ + "]:" + port : ipAddress_ + ":" + port;
}

void OVKRemoteEndpoint::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    coder.encodeString("ipAddress", ipAddress_);
    coder.encodeInteger("port", port_);
}

std::shared_ptr<OVKRemoteEndpoint> OVKRemoteEndpoint::makeWithCoder(vorn::KeyedUnarchiver& coder) {
    auto address = coder.decodeString("ipAddress");
    auto port = coder.decodeInteger("port");
    if (!address || !port || *port < 0 || *port > 65535) return nullptr;
    auto endpoint = make(*address, std::uint16_t(*port));
    if (!endpoint) return nullptr;
    return std::make_shared<OVKRemoteEndpoint>(*endpoint);
}
