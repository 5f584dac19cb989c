// A 128-bit universally unique identifier; its string form is upper case,
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", as the platform prints it.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

class UUID {
public:
    UUID() = default;  // the nil UUID
    explicit UUID(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    static UUID random();  // version 4, from the system's random source
    // Accepts the 8-4-4-4-12 hexadecimal form in either case; nullopt otherwise.
    static std::optional<UUID> fromString(std::string_view text);

    std::string uuidString() const;  // upper case
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    bool isNil() const;

    auto operator<=>(const UUID&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace vorn
