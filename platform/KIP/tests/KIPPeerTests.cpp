#include "KIP/KIPPeer.h"
#include "KIP/KIPSocket.h"
#include "KIPTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <climits>
#include <cstring>

namespace vorn {
namespace {

TEST(KIPPeer, ALivePeerIsNamedWithItsExecutable) {
    auto pair = KIPSocket::makeStreamPair();
    ASSERT_TRUE(pair.has_value());
    auto peer = KIPPeer::fromSocket(pair->first.fd());
    ASSERT_TRUE(peer.has_value());
    KIPPeer self = KIPPeer::currentProcess();
    EXPECT_EQ(peer->processIdentifier, ::getpid());
    EXPECT_EQ(peer->userIdentifier, ::geteuid());
    EXPECT_EQ(peer->executablePath, self.executablePath);
    EXPECT_FALSE(self.executablePath.empty());
    EXPECT_EQ(peer->startTime, self.startTime);
    EXPECT_EQ(KIPPeer::processStartTime(INT_MAX), 0u);
}

// The pid of a peer that has exited may belong to another program by the
// time it is looked at: such a peer gets no executable, so no entitlements.
TEST(KIPPeer, APeerThatExitedBeforeTheLookupHasNoExecutable) {
    test::TemporaryRoot root;
    const std::string path = root.path() + "/peer.sock";
    auto listening = KIPSocket::listenStream(path);
    ASSERT_TRUE(listening.has_value());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    pid_t child = ::fork();
    if (child == 0) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    KIPSocket accepted(::accept(listening->fd(), nullptr, nullptr));
    ASSERT_TRUE(accepted.isValid());
    auto peer = KIPPeer::fromSocket(accepted.fd());
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(peer->processIdentifier, child);
    EXPECT_TRUE(peer->executablePath.empty());
}

}  // namespace
}  // namespace vorn
