#include "OrvelleKit/OVKConcreteQMXLocalPrimitives.h"

#include "OrvelleKit/OVKError.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "QMX");
    return logger;
}

bool socketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The accounts QMXAccounts.plist binds to the address (none when the file or the entry is missing).
std::vector<std::string> accountsBoundToAddress(const std::string& address) {
    std::vector<std::string> accounts;
    auto path = OVKConcreteQMXLocalPrimitives::accountsFilePath();
    if (path.empty() || !vorn::fileExists(path)) return accounts;
    auto value = vorn::readPropertyListFile(path);
    const vorn::Dictionary* table = value ? value->asDictionary() : nullptr;
    const vorn::Array* bound = table ? table->array(address) : nullptr;
    if (!bound) return accounts;
    for (const auto& account : *bound)
        if (auto text = account.asString()) accounts.push_back(*text);
    return accounts;
}

bool isBound(const std::string& account, const std::string& address) {
    const auto accounts = accountsBoundToAddress(address);
    return std::find(accounts.begin(), accounts.end(), account) != accounts.end();
}

}  // namespace

std::string OVKConcreteQMXLocalPrimitives::accountsFilePath() {
    return vorn::VornRoot::systemPath("/Library/OrvelleKit/QMXAccounts.plist").value_or(std::string());
}

bool OVKConcreteQMXLocalPrimitives::isValidAddress(std::string_view address) {
    if (address.empty() || address.size() > 100 || address.front() == '.') return false;
    for (char c : address)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._@:-", c)) return false;
    return true;
}

vorn::Expected<std::shared_ptr<OVKConcreteQMXLocalPrimitives>> OVKConcreteQMXLocalPrimitives::make(std::string serviceName,
                                                                                                   std::string localAddress) {
    if (!isValidAddress(serviceName)) return vorn::makeUnexpected(OVKInvalidParameterError("serviceName"));
    if (!isValidAddress(localAddress)) return vorn::makeUnexpected(OVKInvalidParameterError("localAddress"));
    auto run = vorn::VornRoot::ensureRunFolder();
    if (!run) return vorn::makeUnexpected(run.error());
    std::string folder = *run + "/qmx/" + serviceName;
    if (auto made = vorn::createDirectory(folder, 0700); !made) return vorn::makeUnexpected(made.error());
    std::string path = folder + "/" + localAddress;
    sockaddr_un address;
    if (!socketAddress(path, address)) return vorn::makeUnexpected(vorn::posixError(ENAMETOOLONG, path));
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return vorn::makeUnexpected(vorn::posixError(errno));
    // A socket file left by a process that died is taken over; a live one is not.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0) ::close(probe);
        if (live || ::unlink(path.c_str()) != 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            int err = live ? EADDRINUSE : errno;
            ::close(fd);
            return vorn::makeUnexpected(vorn::posixError(err, path));
        }
    }
    int size = int(kMaximumMessageSize) * 4;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    auto primitives = std::make_shared<OVKConcreteQMXLocalPrimitives>(std::move(serviceName), std::move(localAddress),
                                                                      std::move(folder), fd);
    primitives->watch_ = vorn::RunLoop::main().watch(fd, vorn::WatchEvents::Readable,
                                                     [weak = std::weak_ptr(primitives)](vorn::WatchEvents) {
                                                         if (auto self = weak.lock()) self->readAll();
                                                     });
    return primitives;
}

OVKConcreteQMXLocalPrimitives::OVKConcreteQMXLocalPrimitives(std::string serviceName, std::string localAddress,
                                                             std::string folder, int fd)
    : serviceName_(std::move(serviceName)), localAddress_(std::move(localAddress)), folder_(std::move(folder)), fd_(fd) {}

OVKConcreteQMXLocalPrimitives::~OVKConcreteQMXLocalPrimitives() {
    watch_.cancel();
    ::close(fd_);
    ::unlink((folder_ + "/" + localAddress_).c_str());
}

void OVKConcreteQMXLocalPrimitives::sendMessage(const vorn::Dictionary& message, const std::string& destinationAddress,
                                                const std::string& sourceQuorvinID, Completion completion) {
    auto finish = [completion = std::move(completion)](std::optional<vorn::Error> error) {
        if (completion) vorn::DispatchQueue::main().async([completion, error] { completion(error); });
    };
    if (!isValidAddress(destinationAddress)) return finish(OVKInvalidParameterError("destinationAddress"));
    // Only as an account the device's set-up bound to this address.
    if (!isBound(sourceQuorvinID, localAddress_)) return finish(OVKInvalidParameterError("sourceQuorvinID"));
    auto bytes = vorn::PropertyList::encode(vorn::Value(vorn::Dictionary{
        {"Message", message}, {"SenderQuorvinID", sourceQuorvinID}, {"SenderAddress", localAddress_}}));
    if (!bytes) return finish(bytes.error());
    if (bytes->size() > kMaximumMessageSize) return finish(OVKInvalidParameterError("message"));
    sockaddr_un address;
    if (!socketAddress(folder_ + "/" + destinationAddress, address)) return finish(OVKInvalidParameterError("destinationAddress"));
    if (::sendto(fd_, bytes->data(), bytes->size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        int err = errno;
        // No one listens at that address: the simulated service reports the peer unreachable.
        return finish(OVKErrorWithCodeAndUserInfo(OVKErrorCodeClassSessionUnreachable,
                                                  {{kOVKItemNameErrorKey, destinationAddress},
                                                   {vorn::kUnderlyingErrorKey, vorn::Value(vorn::posixError(err).toDictionary())}}));
    }
    ++sent_;
    finish(std::nullopt);
}

void OVKConcreteQMXLocalPrimitives::readAll() {
    for (int i = 0; i < 64; ++i) {
        std::vector<std::uint8_t> buffer(kMaximumMessageSize + 1);
        sockaddr_un from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) return;
        // The sender's address is the kernel's: the name of the socket it sent from, in this service's folder.
        std::string source;
        if (fromLength > offsetof(sockaddr_un, sun_path) && from.sun_path[0] != '\0') {
            std::string path(from.sun_path, strnlen(from.sun_path, fromLength - offsetof(sockaddr_un, sun_path)));
            if (path.size() > folder_.size() + 1 && path.compare(0, folder_.size() + 1, folder_ + "/") == 0)
                source = path.substr(folder_.size() + 1);
        }
        vorn::PropertyListLimits limits;
        limits.maxBytes = kMaximumMessageSize;
        limits.maxDepth = 32;
        auto value = std::size_t(n) <= kMaximumMessageSize
                         ? vorn::PropertyList::decode(std::span(buffer.data(), std::size_t(n)), limits)
                         : vorn::Expected<vorn::Value>(vorn::makeUnexpected(OVKInvalidParameterError("message")));
        const vorn::Dictionary* envelope = value ? value->asDictionary() : nullptr;
        const vorn::Dictionary* message = envelope ? envelope->dictionary("Message") : nullptr;
        auto sender = envelope ? envelope->string("SenderQuorvinID") : std::nullopt;
        auto senderAddress = envelope ? envelope->string("SenderAddress") : std::nullopt;
        if (!message || !sender || !senderAddress || !isValidAddress(*senderAddress)) {
            ++refused_;
            log().error("Dropping a malformed message on %{public}@", localAddress_);
            continue;
        }
        if (source.empty() || !isValidAddress(source) || *senderAddress != source || !isBound(*sender, source)) {
            ++unverified_;
            log().error("Dropping a message on %{public}@ whose sender %{public}@ is not bound to its address %{public}@",
                        localAddress_, *sender, source.empty() ? std::string("(unnamed)") : source);
            continue;
        }
        ++received_;
        if (handler_) handler_(*message, *sender, source);
    }
}

vorn::Dictionary OVKConcreteQMXLocalPrimitives::debugInfo() const {
    return {{"ServiceName", serviceName_},
            {"LocalAddress", localAddress_},
            {"MessagesSent", sent_},
            {"MessagesReceived", received_},
            {"MessagesRefused", refused_},
            {"MessagesUnverified", unverified_}};
}
