#include "SMTPSink.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <memory>

namespace vorn {

struct SMTPSink::TLS {
    SSL_CTX* ctx = nullptr;
    ~TLS() { SSL_CTX_free(ctx); }
};

namespace {

constexpr std::size_t kMaxMessage = 64u << 20;
constexpr std::size_t kMaxLine = 8192;

// A self-signed certificate for 127.0.0.1, valid for a day.
bool makeCertificate(SSL_CTX* ctx, const std::string& caFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) return false;
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), long(::getpid()));
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    bool ok = true;
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        ok = ok && ext && X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    ok = ok && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    if (ok) {
        FILE* f = std::fopen(caFile.c_str(), "w");
        ok = f && PEM_write_X509(f, cert) == 1;
        if (f) std::fclose(f);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

class Connection {
public:
    explicit Connection(SSL* ssl) : ssl_(ssl) {}
    bool send(const std::string& line) {
        std::string out = line + "\r\n";
        return SSL_write(ssl_, out.data(), int(out.size())) == int(out.size());
    }
    // One line without CRLF; false on end, error or an over-long line.
    bool readLine(std::string& line) {
        line.clear();
        while (true) {
            auto nl = buffer_.find("\r\n");
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 2);
                return true;
            }
            if (buffer_.size() > kMaxLine + kMaxMessage) return false;
            char chunk[16384];
            int n = SSL_read(ssl_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, std::size_t(n));
        }
    }

private:
    SSL* ssl_;
    std::string buffer_;
};

std::string between(const std::string& s, char open, char close) {
    auto a = s.find(open);
    auto b = s.find(close, a == std::string::npos ? 0 : a + 1);
    if (a == std::string::npos || b == std::string::npos) return {};
    return s.substr(a + 1, b - a - 1);
}

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string base64Decode(const std::string& in) {
    std::string out(in.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    if (n < 0) return {};
    std::size_t len = std::size_t(n);
    if (!in.empty() && in.back() == '=') --len;
    if (in.size() > 1 && in[in.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}

}  // namespace

SMTPSink::SMTPSink() = default;

SMTPSink::~SMTPSink() { stop(); }

std::uint16_t SMTPSink::start(const std::string& caFile) {
    if (listenFd_ >= 0) return port_;
    // A client that drops the connection mid-reply must not kill the process.
    ::signal(SIGPIPE, SIG_IGN);
    caFile_ = caFile;
    tls_ = std::make_unique<TLS>();
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    if (!tls_->ctx || !makeCertificate(tls_->ctx, caFile)) return 0;
    SSL_CTX_set_min_proto_version(tls_->ctx, TLS1_2_VERSION);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return 0;
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return 0;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
    return port_;
}

void SMTPSink::stop() {
    if (listenFd_ < 0) return;
    char c = 'x';
    [[maybe_unused]] auto n = ::write(wakeFds_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    // Sessions still open (a client keeping its connection) end now.
    for (auto& session : sessions_) ::shutdown(session.fd, SHUT_RDWR);
    for (auto& session : sessions_) {
        session.thread.join();
        ::close(session.fd);
    }
    sessions_.clear();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
    listenFd_ = -1;
    wakeFds_[0] = wakeFds_[1] = -1;
}

void SMTPSink::setReplyForData(DataReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void SMTPSink::setMessagesPerConnection(std::size_t limit) {
    std::lock_guard lock(mutex_);
    messagesPerConnection_ = limit;
}

void SMTPSink::setCredentials(std::string user, std::string password) {
    std::lock_guard lock(mutex_);
    user_ = std::move(user);
    password_ = std::move(password);
}

std::vector<SMTPSink::Envelope> SMTPSink::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t SMTPSink::attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

std::size_t SMTPSink::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void SMTPSink::clear() {
    std::lock_guard lock(mutex_);
    received_.clear();
    attempts_ = 0;
    connections_ = 0;
}

void SMTPSink::serve() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A stuck client must not hold the sink for ever.
        timeval tv{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        int one = 1;  // replies are small and awaited one by one
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Ended sessions are reaped here; only this thread and stop() touch the list.
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (it->ended->load()) {
                it->thread.join();
                ::close(it->fd);
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
        auto ended = std::make_shared<std::atomic<bool>>(false);
        sessions_.push_back(Session{fd, std::thread([this, fd, ended] {
                                        handleConnection(fd);
                                        ::shutdown(fd, SHUT_RDWR);  // the client sees the end now; closed when reaped
                                        ended->store(true);
                                    }),
                                    ended});
    }
}

void SMTPSink::handleConnection(int fd) {
    SSL* ssl = SSL_new(tls_->ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
    }
    std::size_t messagesPerConnection = 0;
    {
        std::lock_guard lock(mutex_);
        ++connections_;
        messagesPerConnection = messagesPerConnection_;
    }
    Connection c(ssl);
    Envelope envelope;
    bool inTransaction = false;
    std::size_t messagesHere = 0;
    std::string line;
    auto checkLogin = [&](const std::string& user, const std::string& password) {
        std::lock_guard lock(mutex_);
        return user_.empty() || (user == user_ && password == password_);
    };
    c.send("220 127.0.0.1 ESMTP sink");
    while (c.readLine(line)) {
        std::string verb = upper(line.substr(0, line.find(' ')));
        if (verb == "EHLO") {
            c.send("250-127.0.0.1");
            c.send("250-AUTH PLAIN LOGIN");
            c.send("250 8BITMIME");
        } else if (verb == "HELO") {
            c.send("250 127.0.0.1");
        } else if (verb == "AUTH") {
            std::string rest = line.size() > 5 ? line.substr(5) : "";
            std::string mech = upper(rest.substr(0, rest.find(' ')));
            std::string user, password;
            if (mech == "PLAIN") {
                std::string token = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
                if (token.empty()) {
                    c.send("334 ");
                    if (!c.readLine(token)) break;
                }
                std::string decoded = base64Decode(token);
                auto a = decoded.find('\0');
                auto b = a == std::string::npos ? a : decoded.find('\0', a + 1);
                if (b != std::string::npos) {
                    user = decoded.substr(a + 1, b - a - 1);
                    password = decoded.substr(b + 1);
                }
            } else if (mech == "LOGIN") {
                std::string u, p;
                c.send("334 VXNlcm5hbWU6");
                if (!c.readLine(u)) break;
                c.send("334 UGFzc3dvcmQ6");
                if (!c.readLine(p)) break;
                user = base64Decode(u);
                password = base64Decode(p);
            } else {
                c.send("504 unsupported mechanism");
                continue;
            }
            if (checkLogin(user, password)) {
                envelope.authUser = user;
                c.send("235 authenticated");
            } else {
                c.send("535 authentication failed");
            }
        } else if (verb == "MAIL") {
            // As a real server: one transaction at a time; it ends with the
            // reply to DATA, or with RSET.
            if (inTransaction) {
                c.send("503 nested MAIL command");
                continue;
            }
            inTransaction = true;
            envelope.from = between(line, '<', '>');
            envelope.recipients.clear();
            c.send("250 ok");
        } else if (verb == "RCPT") {
            if (!inTransaction) {
                c.send("503 need MAIL command");
                continue;
            }
            envelope.recipients.push_back(between(line, '<', '>'));
            c.send("250 ok");
        } else if (verb == "DATA") {
            if (!inTransaction || envelope.recipients.empty()) {
                c.send("503 need RCPT command");
                continue;
            }
            inTransaction = false;
            c.send("354 go ahead");
            std::string data;
            bool ended = false;
            while (c.readLine(line)) {
                if (line == ".") {
                    ended = true;
                    break;
                }
                if (!line.empty() && line[0] == '.') line.erase(0, 1);
                if (data.size() + line.size() > kMaxMessage) break;
                data += line;
                data += "\r\n";
            }
            if (!ended) break;
            envelope.data = std::move(data);
            int code = 250;
            {
                std::lock_guard lock(mutex_);
                ++attempts_;
                if (reply_) code = reply_(envelope);
                if (code >= 200 && code < 300) received_.push_back(envelope);
            }
            char reply[64];
            std::snprintf(reply, sizeof reply, "%d %s", code, code < 300 ? "queued" : code < 500 ? "try again later" : "rejected");
            c.send(reply);
            if (++messagesHere == messagesPerConnection) break;
        } else if (verb == "RSET") {
            inTransaction = false;
            envelope = Envelope{};
            c.send("250 ok");
        } else if (verb == "NOOP") {
            c.send("250 ok");
        } else if (verb == "QUIT") {
            c.send("221 bye");
            break;
        } else {
            c.send("502 unknown command");
        }
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
}

}  // namespace vorn
