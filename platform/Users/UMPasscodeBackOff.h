// The manager's answer to wrong passcodes: a few free tries, then a growing
// wait during which no passcode is checked, then lock-out.
//
//   UMPasscodeBackOff policy(intervals, clock);
//   if (auto refusal = policy.refusal(record)) return *refusal;     // error 6 (interval) or 4
//   if (!verifier.verify(...)) return policy.recordFailure(record);  // error 3, 6 or 4
//   policy.recordSuccess(record);
//
// `intervals` are the waits after the 5th, 6th, ... wrong passcode; one more
// wrong passcode than there are intervals locks the account. The record is
// the user's entry in the manager's state ({"failures", "notBefore"}).
#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <optional>
#include <vector>

namespace vorn {

inline constexpr std::int64_t kUMErrorAuthenticationFailed = 3;
inline constexpr std::int64_t kUMErrorAccountLockedOut = 4;
inline constexpr std::int64_t kUMErrorPasscodeBackOff = 6;
// User-info key of error 6: seconds to wait.
inline constexpr const char* kUMPasscodeBackOffIntervalKey = "UMPasscodeBackOffInterval";

class UMPasscodeBackOff {
public:
    static constexpr int kFreeAttempts = 4;
    static std::vector<double> defaultIntervals() { return {60, 300, 900, 3600, 3600}; }

    // `now` gives seconds on a clock that does not go back.
    UMPasscodeBackOff(std::vector<double> intervals, std::function<double()> now);

    // Why no passcode may be checked now, if so.
    std::optional<Error> refusal(const Dictionary& record) const;
    Error recordFailure(Dictionary& record) const;
    void recordSuccess(Dictionary& record) const;

private:
    std::vector<double> intervals_;
    std::function<double()> now_;
};

}  // namespace vorn
