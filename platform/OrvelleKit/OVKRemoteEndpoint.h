// An instructor's network endpoint: a numeric IP address and a port.
// String form "192.0.2.7:4711" or "[2001:db8::7]:4711".
//
//   auto endpoint = OVKRemoteEndpoint::make("127.0.0.1", 4711);   // nullopt for a bad address
//   auto again = OVKRemoteEndpoint::initWithString(endpoint->stringValue());
//
// A plain value, ordered so it can key a map; it archives as an object.
#pragma once

#include "Foundation/Coding.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class OVKRemoteEndpoint : public vorn::Coding {
public:
    VORN_CODABLE(OVKRemoteEndpoint)

    OVKRemoteEndpoint() = default;
    // The address is kept in its canonical numeric text; names are refused.
    static std::optional<OVKRemoteEndpoint> make(std::string_view ipAddress, std::uint16_t port);
    static std::optional<OVKRemoteEndpoint> initWithString(std::string_view text);
    static std::shared_ptr<OVKRemoteEndpoint> makeWithCoder(vorn::KeyedUnarchiver& coder);

    const std::string& ipAddress() const { return ipAddress_; }
    std::uint16_t port() const { return port_; }
    bool isIPv6() const { return ipAddress_.find(':') != std::string::npos; }
    std::string stringValue() const;
    std::string description() const { return stringValue(); }

    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;

    friend bool operator==(const OVKRemoteEndpoint& a, const OVKRemoteEndpoint& b) {
        return a.ipAddress_ == b.ipAddress_ && a.port_ == b.port_;
    }
    friend auto operator<=>(const OVKRemoteEndpoint& a, const OVKRemoteEndpoint& b) {
        if (auto c = a.ipAddress_ <=> b.ipAddress_; c != 0) return c;
        return a.port_ <=> b.port_;
    }

private:
    std::string ipAddress_;
    std::uint16_t port_ = 0;
};

// The canonical text of a numeric IPv4 or IPv6 address; nullopt for anything else.
std::optional<std::string> ovk_stringWithIPAddress(std::string_view address);
