// Test support: whether a Unix socket bound at a path takes traffic (a stream
// socket that listens, a datagram socket once bound), read from the kernel's
// socket table without connecting to it.
//
//   ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(path); }, 10.0));
//
// The socket's file appears at bind(), before listen(): a test that only waits
// for the file races the server. A probe connection would be a client of its
// own (and would start a socket-activated daemon), so the table is read instead.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace vorn::testing {

inline bool isUnixSocketListening(const std::string& path) {
    constexpr unsigned long kAcceptingConnections = 0x10000;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, refs, protocol, flags, type, state, inode, name;
        fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> name;
        if (name != path) continue;
        if (type == "0002" || (std::stoul(flags, nullptr, 16) & kAcceptingConnections) != 0) return true;
    }
    return false;
}

}  // namespace vorn::testing
