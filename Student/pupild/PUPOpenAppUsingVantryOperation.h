// Opens one app through the launch service, retrying while Tetherlock is
// still settling: at most 5 attempts, each later one 0.1 s after a
// Tetherlock-active denial; after the fifth such denial OrvelleKit error 3.
// The answer that the device is locked counts as success (the callers open
// again once the student unlocked); every other error is passed on.
//
//   auto op = std::make_shared<PUPOpenAppUsingVantryOperation>("com.quorvin.notes", std::nullopt, std::nullopt);
//   ovk_backgroundQueue().addOperation(op);
//
// Retries wait on the run loop's clock.
#pragma once

#include "Quendle/QNDOperation.h"

#include "Foundation/Value.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class PUPOpenAppUsingVantryOperation : public QNDOperation {
public:
    static constexpr std::uint64_t kAttempts = 5;
    static constexpr double kRetryDelay = 0.1;

    PUPOpenAppUsingVantryOperation(std::string bundleIdentifier, std::optional<std::string> activityType,
                                   std::optional<vorn::Data> activityData);

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    const std::optional<std::string>& activityType() const { return activityType_; }
    const std::optional<vorn::Data>& activityData() const { return activityData_; }
    std::uint64_t attemptsRemaining() const { return attemptsRemaining_; }
    void setAttemptsRemaining(std::uint64_t n) { attemptsRemaining_ = n; }

    static bool isLockedError(const vorn::Error& error);
    static bool isRequestDeniedError(const vorn::Error& error);
    static bool isUnspecifiedError(const vorn::Error& error);
    static bool isTetherlockActiveError(const vorn::Error& error);
    static std::optional<vorn::Error> realErrorForError(std::optional<vorn::Error> error);
    static bool shouldRetryAfterError(const std::optional<vorn::Error>& error);

    vorn::Dictionary makeOptionsDictionary() const;
    std::optional<vorn::Array> makeActions() const;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void tryToOpenAppIfAttemptsRemainAfterDelay(double delay);
    void tryToOpenApp();
    void finishWithError(std::optional<vorn::Error> error);

    std::string bundleIdentifier_;
    std::optional<std::string> activityType_;
    std::optional<vorn::Data> activityData_;
    std::uint64_t attemptsRemaining_ = kAttempts;
};
