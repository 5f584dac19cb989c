// Bytes of a secret (a password, a passcode): move-only, never printed, and
// wiped when they go, so a secret does not linger in freed memory.
//
//   vorn::SecretData password = vorn::SecretData::fromString(line);
//   verifier.check(user, password);          // the buffer is zeroed when it goes
//
// It has no description(): a log line cannot show it by mistake.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class SecretData {
public:
    SecretData() = default;
    explicit SecretData(std::span<const std::uint8_t> bytes);
    static SecretData fromString(std::string_view text);
    ~SecretData() { wipe(); }
    SecretData(SecretData&& other) noexcept;
    SecretData& operator=(SecretData&& other) noexcept;
    SecretData(const SecretData&) = delete;
    SecretData& operator=(const SecretData&) = delete;
    // An explicit copy, for the rare caller that must keep two.
    SecretData copy() const { return SecretData(bytes()); }

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    // A NUL-terminated view for C interfaces that need one (PAM, crypt); the
    // terminator is part of the wiped buffer.
    const char* c_str() const;
    // The bytes as a property-list value, to cross a KIP connection.
    vorn::Data toData() const { return vorn::Data(bytes_.begin(), bytes_.end()); }
    void wipe();

private:
    std::vector<std::uint8_t> bytes_;
    mutable std::vector<char> text_;
};

// Zeroes a buffer so the compiler cannot drop the stores.
void wipeBytes(void* bytes, std::size_t count);

}  // namespace vorn
