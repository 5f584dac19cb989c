// The bare TLS references of the task-session benchmarks: two OpenSSL 1.3
// connections over a loopback TCP pair in this thread, both presenting the
// test certificates (trust is not what is measured).
//
//   vorn::bench::BareTLSPair pair;
//   if (!pair.open()) return state.SkipWithError("no TLS pair");
//   pair.write(pair.server(), bytes);  pair.readExactly(pair.client(), buffer);
#pragma once

#include "../platform/Quendle/tests/TestIdentity.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <span>

namespace vorn::bench {

struct SslDeleter {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
    void operator()(SSL* s) const { SSL_free(s); }
};

inline std::unique_ptr<SSL_CTX, SslDeleter> tlsContextFor(const qndtest::TestIdentity& identity, bool server) {
    std::unique_ptr<SSL_CTX, SslDeleter> ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()));
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION);
    BIO* certBio = BIO_new_mem_buf(identity.certificatePEM.data(), static_cast<int>(identity.certificatePEM.size()));
    BIO* keyBio = BIO_new_mem_buf(identity.privateKeyPEM.data(), static_cast<int>(identity.privateKeyPEM.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx.get(), cert);
    SSL_CTX_use_PrivateKey(ctx.get(), key);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | (server ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0),
                       [](int, X509_STORE_CTX*) { return 1; });
    return ctx;
}

// A connected, non-blocking loopback TCP pair with TCP_NODELAY.
inline bool tcpPair(int& a, int& b) {
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(l, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(l, 1) != 0 ||
        getsockname(l, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(l);
        return false;
    }
    a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(l);
        close(a);
        return false;
    }
    b = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    close(l);
    int yes = 1;
    for (int fd : {a, b}) {
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    }
    return b >= 0;
}

inline bool tlsRetryable(SSL* ssl, int r) {
    const int e = SSL_get_error(ssl, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
}

class BareTLSPair {
public:
    ~BareTLSPair() {
        client_.reset();
        server_.reset();
        if (c_ >= 0) close(c_);
        if (s_ >= 0) close(s_);
    }

    // Makes both ends and runs their handshake; false when any step fails.
    bool open() {
        auto serverIdentity = qndtest::makeTestIdentity("bench-student");
        auto clientIdentity = qndtest::makeTestIdentity("bench-instructor");
        serverCtx_ = tlsContextFor(serverIdentity, true);
        clientCtx_ = tlsContextFor(clientIdentity, false);
        if (!tcpPair(c_, s_)) return false;
        client_.reset(SSL_new(clientCtx_.get()));
        server_.reset(SSL_new(serverCtx_.get()));
        SSL_set_fd(client_.get(), c_);
        SSL_set_fd(server_.get(), s_);
        SSL_set_connect_state(client_.get());
        SSL_set_accept_state(server_.get());
        bool clientDone = false, serverDone = false;
        for (int round = 0; round < 10000 && !(clientDone && serverDone); ++round) {
            if (!clientDone) {
                int r = SSL_do_handshake(client_.get());
                if (r == 1) clientDone = true;
                else if (!tlsRetryable(client_.get(), r)) return false;
            }
            if (!serverDone) {
                int r = SSL_do_handshake(server_.get());
                if (r == 1) serverDone = true;
                else if (!tlsRetryable(server_.get(), r)) return false;
            }
        }
        return clientDone && serverDone;
    }

    // QNDRemoteTransport's record settings on both ends: whole records in one
    // read(2), and a write returns after each record. For references that
    // stand beside that transport's own figures.
    void useTransportRecordSettings() {
        for (SSL* ssl : {client(), server()}) {
            SSL_set_read_ahead(ssl, 1);
            SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
    }

    SSL* client() const { return client_.get(); }
    SSL* server() const { return server_.get(); }

    // Moves all of bytes from one end to the other (in turns, as one thread
    // must); false on a TLS failure.
    static bool transfer(SSL* from, SSL* to, std::span<const std::uint8_t> bytes, std::span<std::uint8_t> into) {
        std::size_t written = 0, read = 0;
        for (int round = 0; read < into.size() && round < 1000000; ++round) {
            while (written < bytes.size()) {
                std::size_t n = 0;
                int r = SSL_write_ex(from, bytes.data() + written, bytes.size() - written, &n);
                if (r != 1) {
                    if (!tlsRetryable(from, r)) return false;
                    break;
                }
                written += n;
            }
            while (read < into.size()) {
                std::size_t n = 0;
                int r = SSL_read_ex(to, into.data() + read, into.size() - read, &n);
                if (r != 1) {
                    if (!tlsRetryable(to, r)) return false;
                    break;
                }
                read += n;
            }
        }
        return read == into.size();
    }

private:
    std::unique_ptr<SSL_CTX, SslDeleter> serverCtx_, clientCtx_;
    std::unique_ptr<SSL, SslDeleter> client_, server_;
    int c_ = -1, s_ = -1;
};

}  // namespace vorn::bench
