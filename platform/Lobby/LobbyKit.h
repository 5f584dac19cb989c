// LobbyKit: the login service's client framework. Service names, entitlements,
// the calls of its two protocols as KIP operation names, and the keys of
// their arguments.
//
// The login window connects to LYLobbyDaemonDoorveyServiceName (privileged),
// exports the LYDoorveyProtocol calls below and sends "doorveyCheckedIn";
// the service answers "checkedInWithLobbyD" once it accepts. Clients of the
// service (pupild, lobbyctl) call LYLobbyDaemonServiceName.
#pragma once

#include <cstdint>

// The login window's privileged service and the clients' service.
inline constexpr const char* LYLobbyDaemonDoorveyServiceName = "com.quorvin.lobbyd.doorvey";
inline constexpr const char* LYLobbyDaemonServiceName = "com.quorvin.lobbyd";

// Who may do what: the login window checks in; clients call; the window
// serves only a login service that holds the service entitlement.
inline constexpr const char* LYDoorveyEntitlement = "com.quorvin.lobbyd.Doorvey.entitlement";
inline constexpr const char* LYClientEntitlement = "com.quorvin.lobbyd.client";
inline constexpr const char* LYServiceEntitlement = "com.quorvin.lobbyd.service";

// LYDoorveyCheckInProtocol (window -> service).
inline constexpr const char* LYDoorveyCheckedInMessage = "doorveyCheckedIn";
inline constexpr const char* LYUserSwitchTestCancelledMessage = "userSwitchTestCancelled";

// LYDoorveyProtocol (service -> window).
inline constexpr const char* LYCheckedInWithLobbyDMessage = "checkedInWithLobbyD";
inline constexpr const char* LYChooseUserOperation = "chooseUserWithIdentifier";
inline constexpr const char* LYLoginQuorvinIDOperation = "loginQuorvinID";
inline constexpr const char* LYSaveClassConfigurationOperation = "saveClassConfiguration";
inline constexpr const char* LYPresentUserSwitchTestDonePopupMessage = "presentUserSwitchTestDonePopup";
inline constexpr const char* LYPresentUserSwitchTestOngoingIndicatorMessage = "presentUserSwitchTestOngoingIndicatorWithCancelAction";
inline constexpr const char* LYHideUserSwitchTestOngoingIndicatorMessage = "hideUserSwitchTestOngoingIndicator";

// Client operations of the service.
inline constexpr const char* LYStatusOperation = "status";
inline constexpr const char* LYChooseUserClientOperation = "chooseUser";
inline constexpr const char* LYLoginAccountOperation = "loginAccount";
inline constexpr const char* LYSaveConfigurationOperation = "saveConfiguration";
inline constexpr const char* LYRecentUsersOperation = "recentUsers";
inline constexpr const char* LYTestDonePopupOperation = "testDonePopup";
inline constexpr const char* LYTestShowIndicatorOperation = "testShowIndicator";
inline constexpr const char* LYTestHideIndicatorOperation = "testHideIndicator";

// Argument keys.
inline constexpr const char* LYStudentIdentifierKey = "studentIdentifier";
inline constexpr const char* LYClassIdentifierKey = "classID";
inline constexpr const char* LYPasswordKey = "password";          // data; never logged
inline constexpr const char* LYQuorvinIDKey = "quorvinID";
inline constexpr const char* LYLocalLoginOnlyKey = "localLoginOnly";
inline constexpr const char* LYClassConfigurationKey = "classConfiguration";  // data: a secure keyed archive
inline constexpr const char* LYConfigurationDictionaryKey = "configuration";  // client side: the plain dictionary
inline constexpr const char* LYCheckedInKey = "checkedIn";
inline constexpr const char* LYUsersKey = "users";

inline constexpr const char* LYAnonymousUserUsernameKey = "LYAnonymousUserUsernameKey";
