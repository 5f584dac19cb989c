// The login service lobbyd, simulated: the login window checks in on the
// privileged service, clients (pupild, lobbyctl) call the other, and each
// client call is passed to the checked-in window, whose completion error is
// the client's answer. It keeps the device's recent users.
//
//   auto service = LYLobbyService::make();
//   if (auto error = service->resume()) fail(*error);
//   RunLoop::main().run();
//
// Only a peer holding LYDoorveyEntitlement may check in, and only one holding
// LYClientEntitlement may call; everyone else is refused. Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace vorn {
class KIPConnection;
class KIPListener;
class KIPExportedObject;
}

class LYLobbyService : public std::enable_shared_from_this<LYLobbyService> {
public:
    static std::shared_ptr<LYLobbyService> make();
    ~LYLobbyService();

    std::optional<vorn::Error> resume();
    void invalidate();

    bool hasCheckedInWindow() const { return window_ != nullptr; }
    // <root>/system/Library/Lobby/RecentUsers.plist: an array of user dictionaries, newest first.
    static std::string recentUsersPath();
    vorn::Array recentUsers() const;

private:
    class Gate;
    LYLobbyService() = default;
    void setUp();
    void windowCheckedIn(const std::shared_ptr<vorn::KIPConnection>& connection);
    void noteRecentUser(const std::string& identifier, const std::string& username);

    std::shared_ptr<vorn::KIPListener> windowListener_;
    std::shared_ptr<vorn::KIPListener> clientListener_;
    std::shared_ptr<Gate> windowGate_;
    std::shared_ptr<Gate> clientGate_;
    std::shared_ptr<vorn::KIPExportedObject> windowObject_;
    std::shared_ptr<vorn::KIPExportedObject> clientObject_;
    std::shared_ptr<vorn::KIPConnection> window_;
};
