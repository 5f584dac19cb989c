#include "OrvelleKit/OVKClassSessionAnnouncer.h"

#include "OrvelleKit/OVKError.h"

#include "Log/Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "ClassSessionAnnouncer");
    return logger;
}

}  // namespace

OVKClassSessionAnnouncer::OVKClassSessionAnnouncer(OVKBeacon beacon, OVKBeaconSettings settings)
    : beacon_(std::move(beacon)), settings_(std::move(settings)) {}

OVKClassSessionAnnouncer::~OVKClassSessionAnnouncer() { stop(); }

vorn::Expected<void> OVKClassSessionAnnouncer::start() {
    if (fd_ >= 0) return {};
    in_addr destination{};
    if (inet_pton(AF_INET, settings_.address.c_str(), &destination) != 1 || settings_.port == 0)
        return vorn::makeUnexpected(OVKInvalidParameterError("ClassSessionBeaconAddress"));
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return vorn::makeUnexpected(vorn::posixError(errno));
    if (settings_.isMulticast()) {
        unsigned char ttl = 1;  // the classroom's own network only
        ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    }
    auto first = announceNow();
    timer_ = vorn::RunLoop::main().every(settings_.interval, [this] { (void)announceNow(); });
    return first;
}

void OVKClassSessionAnnouncer::stop() {
    timer_.cancel();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

vorn::Expected<void> OVKClassSessionAnnouncer::announceNow() {
    if (fd_ < 0) return vorn::makeUnexpected(vorn::posixError(EBADF));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(settings_.port);
    inet_pton(AF_INET, settings_.address.c_str(), &address.sin_addr);
    auto bytes = beacon_.encode();
    if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        int err = errno;
        log().error("Beacon to %{public}@:%d failed: %{public}s", settings_.address, int(settings_.port), std::strerror(err));
        return vorn::makeUnexpected(vorn::posixError(err));
    }
    ++sent_;
    return {};
}
