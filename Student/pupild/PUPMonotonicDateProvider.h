// Dates counted from system uptime: currentDate is 1970 plus the seconds since
// boot, so they keep their order whatever the wall clock does. The session
// token names the boot (the kernel's boot identifier), so dates from another
// boot are never compared with these.
//
//   PUPMonotonicDateProvider provider;                       // this process's uptime and boot
//   PUPMonotonicDateProvider fake({[&] { return clock.now(); }, [] { return "boot-A"; }});
//
// sessionToken is read once and kept; call it on the main thread.
#pragma once

#include "PUPDateProviderProtocol.h"

#include <functional>
#include <optional>
#include <string>

class PUPMonotonicDateProvider : public PUPDateProviderProtocol {
public:
    struct ProcessInfo {
        std::function<double()> systemUptime;          // seconds since boot
        std::function<std::string()> bootIdentifier;   // the same for one boot, new for the next
        static ProcessInfo current();                  // CLOCK_BOOTTIME and /proc/sys/kernel/random/boot_id
    };

    PUPMonotonicDateProvider();
    explicit PUPMonotonicDateProvider(ProcessInfo processInfo);

    const ProcessInfo& processInfo() const { return processInfo_; }

    vorn::Date currentDate() const override;
    vorn::Date distantPast() const override;
    vorn::Date distantFuture() const override;
    std::string sessionToken() const override;

private:
    ProcessInfo processInfo_;
    mutable std::optional<std::string> sessionToken_;
};
