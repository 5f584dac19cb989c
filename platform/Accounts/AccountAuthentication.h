// The account-authentication service's names: its KIP service, error domain
// and codes, the keys of its answers and of the recovery-data stash.
#pragma once

#include <cstdint>

namespace vorn {

inline constexpr const char* kAccountServiceName = "com.quorvin.accountauthentication";
inline constexpr const char* kAccountErrorDomain = "com.quorvin.accountauthentication";
// Who may ask: the login window; who may end a secondary interface (tools): a login-service client.
inline constexpr const char* kAccountCallerEntitlement = "com.quorvin.lobbyd.Doorvey.entitlement";
inline constexpr const char* kAccountToolEntitlement = "com.quorvin.lobbyd.client";
// The service the login window trusts with a password: lobbyd, which hosts it.
inline constexpr const char* kAccountServiceEntitlement = "com.quorvin.lobbyd.service";

inline constexpr std::int64_t kAccountErrorUserCancelled = -7003;
inline constexpr std::int64_t kAccountErrorTimedOut = -7005;
inline constexpr std::int64_t kAccountErrorSecondaryInterfaceCancelled = -7006;
inline constexpr std::int64_t kAccountErrorServerRejected = -7018;
inline constexpr std::int64_t kAccountErrorNoNetwork = -7029;
inline constexpr std::int64_t kAccountErrorIncorrectCredentials = -7034;
inline constexpr std::int64_t kAccountStatusAccountDisabled = -23101;

// Answer keys.
inline constexpr const char* kAccountModeKey = "mode";
inline constexpr const char* kAccountSecurityLevelKey = "securityLevel";
inline constexpr const char* kAccountAlternateIdentifierKey = "alternateAccountIdentifier";
inline constexpr const char* kAccountShortLivedTokenKey = "shortLivedToken";
inline constexpr const char* kAccountConfigurationInfoKey = "configurationInfo";
inline constexpr const char* kAccountPasscodeResetRequiredKey = "passcodeResetRequired";
inline constexpr const char* kAccountServerInterfaceRequiredKey = "serverInterfaceRequired";
inline constexpr const char* kAccountAuditLoginKey = "auditLogin";
inline constexpr const char* kAccountFirstNameKey = "firstName";
inline constexpr const char* kAccountLastNameKey = "lastName";
// Recovery-data keys.
inline constexpr const char* kRecoveryContainsDataKey = "containsRecoveryData";
inline constexpr const char* kRecoveryManagedCredentialKey = "managedCredential";
inline constexpr const char* kRecoveryIdentityServiceKey = "identityService";

// Operations and their arguments.
inline constexpr const char* kAccountFetchModeOperation = "fetchAuthMode";
inline constexpr const char* kAccountAuthenticateOperation = "authenticate";
inline constexpr const char* kAccountStashOperation = "stashRecoveryData";
inline constexpr const char* kAccountEndSecondaryInterfaceOperation = "endSecondaryInterface";
inline constexpr const char* kAccountWillBeginSecondaryInterfaceMessage = "willBeginSecondaryInterface";
inline constexpr const char* kAccountDidEndSecondaryInterfaceMessage = "didEndSecondaryInterface";
inline constexpr const char* kAccountUsernameKey = "username";
inline constexpr const char* kAccountPasswordKey = "password";  // data; never logged
inline constexpr const char* kAccountRecoveryKey = "recovery";
inline constexpr const char* kAccountOutcomeKey = "outcome";  // "finish" or "cancel"
inline constexpr const char* kAccountResponseKey = "response";

}  // namespace vorn
