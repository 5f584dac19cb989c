// The device-capability query: serial number (none when the platform has
// none), free space of the data volume (computed on every call) and the main
// screen's scale and size in pixels.
//
//   auto& kestrune = OVKKestrune::shared();
//   auto serial = kestrune.serialNumber();        // std::optional<std::string>
//   std::uint64_t free = kestrune.availableBytes();
//
// Thread-safe; every answer is read from the platform when asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class OVKKestrune {
public:
    static OVKKestrune& shared();

    std::optional<std::string> serialNumber() const;
    std::uint64_t availableBytes() const;
    double mainScreenScale() const;
    double mainScreenPixelWidth() const;
    double mainScreenPixelHeight() const;
};
