#include "Users/UMPasscodeBackOff.h"

#include "Users/UMUserManager.h"

#include <algorithm>
#include <cmath>

namespace vorn {

UMPasscodeBackOff::UMPasscodeBackOff(std::vector<double> intervals, std::function<double()> now)
    : intervals_(std::move(intervals)), now_(std::move(now)) {}

std::optional<Error> UMPasscodeBackOff::refusal(const Dictionary& record) const {
    const std::int64_t failures = record.integer("failures");
    if (failures > kFreeAttempts + std::int64_t(intervals_.size()))
        return Error(kUserManagerErrorDomain, kUMErrorAccountLockedOut, Dictionary{{kLocalizedDescriptionKey, "account locked out"}});
    const double remaining = record.real("notBefore").value_or(0) - now_();
    if (remaining > 0)
        return Error(kUserManagerErrorDomain, kUMErrorPasscodeBackOff,
                     Dictionary{{kUMPasscodeBackOffIntervalKey, std::ceil(remaining)}});
    return std::nullopt;
}

Error UMPasscodeBackOff::recordFailure(Dictionary& record) const {
    const std::int64_t failures = record.integer("failures") + 1;
    record.set("failures", failures);
    if (failures <= kFreeAttempts) return Error(kUserManagerErrorDomain, kUMErrorAuthenticationFailed);
    const std::size_t index = std::size_t(failures - kFreeAttempts - 1);
    if (index >= intervals_.size())
        return Error(kUserManagerErrorDomain, kUMErrorAccountLockedOut, Dictionary{{kLocalizedDescriptionKey, "account locked out"}});
    record.set("notBefore", now_() + intervals_[index]);
    return Error(kUserManagerErrorDomain, kUMErrorPasscodeBackOff, Dictionary{{kUMPasscodeBackOffIntervalKey, intervals_[index]}});
}

void UMPasscodeBackOff::recordSuccess(Dictionary& record) const {
    record.erase("failures");
    record.erase("notBefore");
}

}  // namespace vorn
