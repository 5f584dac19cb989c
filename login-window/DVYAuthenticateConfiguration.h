// A login in progress: what the login steps read and change. One object per
// login, shared by every step (there is no copy); screens never hold it.
//
//   auto configuration = std::make_shared<DVYAuthenticateConfiguration>();
//   configuration->setUser(user);
//   configuration->setPasscode(vorn::SecretData::fromString(typed));   // passcodeData() follows
//
// The password is a SecretData: never logged or described, wiped when it goes.
// Not thread-safe: the login's steps run one after another.
#pragma once

#include "DVYNavigationHost.h"
#include "DVYPasscodeVerificationResultResponder.h"
#include "Foundation/Error.h"
#include "Foundation/SecretData.h"
#include "Foundation/Value.h"
#include "Users/UMUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#define DVY_RECORD_PROPERTY(Type, name, setter) \
public:                                         \
    const Type& name() const { return name##_; } \
    void setter(Type value) { name##_ = std::move(value); } \
private:                                        \
    Type name##_{};

class DVYAuthenticateConfiguration {
public:
    using CompletionHandler = std::function<void(std::optional<vorn::Error>)>;

    DVYAuthenticateConfiguration() = default;
    DVYAuthenticateConfiguration(const DVYAuthenticateConfiguration&) = delete;
    DVYAuthenticateConfiguration& operator=(const DVYAuthenticateConfiguration&) = delete;

    // The password, or nil. Setting it sets passcodeData to its bytes; nil clears both.
    bool hasPasscode() const { return passcode_.has_value(); }
    const vorn::SecretData* passcodeData() const { return passcode_ ? &*passcode_ : nullptr; }
    void setPasscode(std::optional<vorn::SecretData> passcode) { passcode_ = std::move(passcode); }

    DVY_RECORD_PROPERTY(vorn::UMUser, user, setUser)
    DVY_RECORD_PROPERTY(bool, isTemporarySession, setIsTemporarySession)
    DVY_RECORD_PROPERTY(std::optional<vorn::UMUser>, currentUser, setCurrentUser)
    DVY_RECORD_PROPERTY(bool, userAlreadyExist, setUserAlreadyExist)
    DVY_RECORD_PROPERTY(bool, passcodeResetRequired, setPasscodeResetRequired)
    DVY_RECORD_PROPERTY(bool, canLoginWithLocalAuthOnly, setCanLoginWithLocalAuthOnly)
    DVY_RECORD_PROPERTY(bool, doLocalAuthOnly, setDoLocalAuthOnly)
    DVY_RECORD_PROPERTY(std::uint64_t, authMode, setAuthMode)
    DVY_RECORD_PROPERTY(std::shared_ptr<DVYPasscodeVerificationResultResponder>, passcodeResultResponder,
                        setPasscodeResultResponder)
    DVY_RECORD_PROPERTY(std::optional<vorn::Dictionary>, userSwitchContext, setUserSwitchContext)
    DVY_RECORD_PROPERTY(bool, hasDoneRemoteAuth, setHasDoneRemoteAuth)
    DVY_RECORD_PROPERTY(std::optional<vorn::Dictionary>, klrdInfoDict, setKlrdInfoDict)
    DVY_RECORD_PROPERTY(bool, shouldBypassSetupAssistant, setShouldBypassSetupAssistant)
    DVY_RECORD_PROPERTY(std::optional<vorn::Dictionary>, preferencesToSet, setPreferencesToSet)
    DVY_RECORD_PROPERTY(bool, needsToEvictCleanUser, setNeedsToEvictCleanUser)
    DVY_RECORD_PROPERTY(std::shared_ptr<DVYNavigationHost>, navigationController, setNavigationController)
    DVY_RECORD_PROPERTY(CompletionHandler, completionHandler, setCompletionHandler)
    // The roster identifier of a student named by the login service or a
    // roster screen (pupild's active student); empty for device-only users.
    DVY_RECORD_PROPERTY(std::string, studentIdentifier, setStudentIdentifier)

private:
    std::optional<vorn::SecretData> passcode_;
};

#undef DVY_RECORD_PROPERTY
