#include "OrvelleKit/OVKResourceServer.h"

#include "Foundation/FileUtilities.h"
#include "Log/Log.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "ResourceHosting");
    return logger;
}
vorn::Error serverError(const std::string& what) {
    return vorn::Error("OVKResourceServerErrorDomain", errno ? errno : 1, {{vorn::kLocalizedDescriptionKey, what}});
}
constexpr std::size_t kMaximumRequestBytes = 8192;
constexpr int kIOTimeoutMilliseconds = 30000;

}  // namespace

vorn::Expected<std::shared_ptr<OVKResourceServer>> OVKResourceServer::start(Configuration configuration) {
    if (!configuration.serverIdentity) return vorn::makeUnexpected(vorn::Error("OVKResourceServerErrorDomain", 1));
    auto server = std::make_shared<OVKResourceServer>();
    server->configuration_ = std::move(configuration);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    server->ctx_ = ctx;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate(ctx, server->configuration_.serverIdentity->certificate()->x509()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, server->configuration_.serverIdentity->privateKey()) != 1)
        return vorn::makeUnexpected(serverError("The server identity does not fit TLS"));
    if (!server->configuration_.clientAnchors.empty()) {
        X509_STORE* store = X509_STORE_new();
        for (const auto& anchor : server->configuration_.clientAnchors) X509_STORE_add_cert(store, anchor->x509());
        SSL_CTX_set_cert_store(ctx, store);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    const bool v6 = server->configuration_.bindAddress.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return vorn::makeUnexpected(serverError("socket"));
    server->listenFd_ = fd;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(server->configuration_.port);
        if (inet_pton(AF_INET6, server->configuration_.bindAddress.c_str(), &a->sin6_addr) != 1)
            return vorn::makeUnexpected(serverError("Not an address: " + server->configuration_.bindAddress));
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_port = htons(server->configuration_.port);
        if (inet_pton(AF_INET, server->configuration_.bindAddress.c_str(), &a->sin_addr) != 1)
            return vorn::makeUnexpected(serverError("Not an address: " + server->configuration_.bindAddress));
        length = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0)
        return vorn::makeUnexpected(serverError("Cannot listen on " + server->configuration_.bindAddress));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    server->port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    server->wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    server->thread_ = std::thread([raw = server.get()] { raw->run(); });
    return server;
}

OVKResourceServer::~OVKResourceServer() {
    stop();
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void OVKResourceServer::stop() {
    if (stopping_.exchange(true)) return;
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

std::string OVKResourceServer::baseURL() const {
    const auto& host = configuration_.bindAddress;
    return "https://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port_);
}

void OVKResourceServer::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void OVKResourceServer::addFile(std::string path, std::string filePath, int maximumDownloads) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = Route{std::move(filePath), {}, 200, maximumDownloads, 0};
}

void OVKResourceServer::addData(std::string path, vorn::Data data) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = Route{{}, std::move(data), 200, -1, 0};
}

void OVKResourceServer::addStatus(std::string path, int status) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = Route{{}, {}, status, -1, 0};
}

int OVKResourceServer::downloadsOfPath(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(path);
    return it == routes_.end() ? 0 : it->second.downloads;
}

bool OVKResourceServer::allDownloadsUsed() const {
    std::lock_guard lock(mutex_);
    for (const auto& [path, route] : routes_)
        if (route.maximumDownloads >= 0 && route.downloads < route.maximumDownloads) return false;
    return true;
}

void OVKResourceServer::run() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++connections_;
        timeval timeout{kIOTimeoutMilliseconds / 1000, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        serve(client);
        ::close(client);
    }
}

void OVKResourceServer::serve(int fd) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    auto finish = [&] {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    };
    if (SSL_accept(ssl) != 1) {
        const char* reason = ERR_reason_error_string(ERR_get_error());
        log().error("A TLS handshake was refused: %{public}s", reason ? reason : "closed");
        ERR_clear_error();
        return SSL_free(ssl);
    }
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaximumRequestBytes) {
        int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) return finish();
        request.append(buffer, std::size_t(n));
    }
    auto respond = [&](int status, const vorn::Data& body) {
        const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 405 ? "Method Not Allowed" : "Error";
        std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n";
        bool ok = SSL_write(ssl, head.data(), int(head.size())) > 0;
        for (std::size_t sent = 0; ok && sent < body.size();) {
            int n = SSL_write(ssl, body.data() + sent, int(std::min<std::size_t>(body.size() - sent, 1 << 16)));
            if (n <= 0) ok = false;
            else sent += std::size_t(n);
        }
        return ok;
    };
    auto line = request.substr(0, request.find("\r\n"));
    auto space = line.find(' '), second = line.find(' ', space + 1);
    if (space == std::string::npos || second == std::string::npos || line.substr(0, space) != "GET") {
        respond(405, {});
        return finish();
    }
    std::string path = line.substr(space + 1, second - space - 1);
    Route route;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
        auto it = routes_.find(path);
        if (it == routes_.end() || (it->second.maximumDownloads >= 0 && it->second.downloads >= it->second.maximumDownloads)) route.status = 404;
        else route = it->second;
    }
    if (route.status != 200) {
        respond(route.status, {});
        return finish();
    }
    if (handler) handler(Event::DownloadDidStart, path, std::nullopt);
    vorn::Data body = route.data;
    std::optional<vorn::Error> failure;
    if (!route.filePath.empty()) {
        auto read = vorn::readFile(route.filePath, std::size_t(1) << 30);
        if (read) body = std::move(*read);
        else failure = read.error();
    }
    if (failure) respond(404, {});
    else if (!respond(200, body)) failure = vorn::Error("OVKResourceServerErrorDomain", 2, {{vorn::kLocalizedDescriptionKey, "The download broke off"}});
    if (!failure) {
        std::lock_guard lock(mutex_);
        ++routes_[path].downloads;
    }
    if (handler) handler(Event::DownloadDidFinish, path, failure);
    finish();
}
