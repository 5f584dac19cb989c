#include "Quendle/QNDRemoteTransport.h"

#include "Log/Log.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDSocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <csignal>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const vorn::Logger& remoteLog() {
    static const vorn::Logger log("com.quorvin.quendle", "Remote");
    return log;
}

struct SSLCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SSLFree {
    void operator()(SSL* s) const { SSL_free(s); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BIOFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::string openSSLErrors() {
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text.empty() ? "unknown TLS failure" : text;
}

vorn::Error tlsError(const std::string& what) {
    return vorn::Error("QNDTLSErrorDomain", 1, {{vorn::kLocalizedDescriptionKey, what + ": " + openSSLErrors()}});
}

X509Ptr readCertificate(const std::string& pem) {
    std::unique_ptr<BIO, BIOFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

QNDRemoteTransport::Certificate describe(X509* x) {
    QNDRemoteTransport::Certificate c;
    int length = i2d_X509(x, nullptr);
    if (length > 0) {
        c.der.resize(static_cast<std::size_t>(length));
        unsigned char* out = c.der.data();
        i2d_X509(x, &out);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (X509_digest(x, EVP_sha256(), digest, &digestLength) == 1) {
        static const char* hex = "0123456789ABCDEF";
        for (unsigned i = 0; i < digestLength; ++i) {
            c.fingerprint.push_back(hex[digest[i] >> 4]);
            c.fingerprint.push_back(hex[digest[i] & 15]);
        }
    }
    char name[256] = {0};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, name, sizeof name) > 0) c.commonName = name;
    return c;
}

// Without anchors the chain is not judged by TLS; the trust callback decides.
int acceptAnyChain(int, X509_STORE_CTX*) { return 1; }

}  // namespace

struct QNDRemoteTransport::TLS {
    std::unique_ptr<SSL_CTX, SSLCtxFree> context;
    std::unique_ptr<SSL, SSLFree> ssl;
    bool shutDown = false;
    // The last read left nothing buffered in TLS: the next one would only
    // meet an empty socket, and the run loop says when that changes.
    bool drained = false;
};

QNDRemoteTransport::QNDRemoteTransport(int fd, bool server, std::shared_ptr<TLS> tls, TrustEvaluator trust, bool anchored)
    : QNDStreamTransport(fd), server_(server), tls_(std::move(tls)), trust_(std::move(trust)), anchored_(anchored) {}

QNDRemoteTransport::~QNDRemoteTransport() = default;

vorn::Expected<std::shared_ptr<QNDRemoteTransport>> QNDRemoteTransport::makeServer(int fd, const Configuration& c) {
    return make(fd, true, c);
}

vorn::Expected<std::shared_ptr<QNDRemoteTransport>> QNDRemoteTransport::makeClient(int fd, const Configuration& c) {
    return make(fd, false, c);
}

vorn::Expected<std::shared_ptr<QNDRemoteTransport>> QNDRemoteTransport::make(int fd, bool server, const Configuration& c) {
    auto fail = [fd](vorn::Error e) {
        ::close(fd);
        return vorn::makeUnexpected(std::move(e));
    };
    // OpenSSL writes with write(2); a peer gone mid-write must be an error, not a signal.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });
    auto tls = std::make_shared<TLS>();
    tls->context.reset(SSL_CTX_new(TLS_method()));
    SSL_CTX* ctx = tls->context.get();
    if (!ctx) return fail(tlsError("cannot make a TLS context"));
    SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A peer that vanishes without close_notify is a lost connection; framing catches truncation.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);

    X509Ptr certificate = readCertificate(c.certificatePEM);
    std::unique_ptr<BIO, BIOFree> keyBio(BIO_new_mem_buf(c.privateKeyPEM.data(), static_cast<int>(c.privateKeyPEM.size())));
    std::unique_ptr<EVP_PKEY, PKeyFree> key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!certificate || !key) return fail(tlsError("the identity's certificate or key does not parse"));
    if (SSL_CTX_use_certificate(ctx, certificate.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1)
        return fail(tlsError("the identity's key does not match its certificate"));

    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (const auto& pem : c.anchorCertificatesPEM) {
        X509Ptr anchor = readCertificate(pem);
        if (!anchor || X509_STORE_add_cert(store, anchor.get()) != 1) return fail(tlsError("an anchor certificate does not parse"));
    }
    const bool anchored = !c.anchorCertificatesPEM.empty();
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, anchored ? nullptr : acceptAnyChain);

    tls->ssl.reset(SSL_new(ctx));
    if (!tls->ssl || SSL_set_fd(tls->ssl.get(), fd) != 1) return fail(tlsError("cannot start TLS"));
    // Whole records in one read(2), not a header read and a body read each.
    SSL_set_read_ahead(tls->ssl.get(), 1);
    // Small messages go out at once, whichever side accepted the connection.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (server) SSL_set_accept_state(tls->ssl.get());
    else SSL_set_connect_state(tls->ssl.get());
    return std::make_shared<QNDRemoteTransport>(fd, server, std::move(tls), c.trust, anchored);
}

vorn::Expected<std::shared_ptr<QNDRemoteTransport>> QNDRemoteTransport::connect(const std::string& address,
                                                                                std::uint16_t port,
                                                                                const Configuration& configuration) {
    auto socketAddress = QNDSocketAddress::make(address, port);
    if (!socketAddress) return vorn::makeUnexpected(vorn::posixError(EINVAL, address));
    const int family = socketAddress->family;
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return vorn::makeUnexpected(vorn::posixError(errno, address));
    if (::connect(fd, socketAddress->get(), socketAddress->length) != 0) {
        int err = errno;
        ::close(fd);
        return vorn::makeUnexpected(vorn::posixError(err, address));
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return makeClient(fd, configuration);
}

vorn::Expected<QNDRemoteTransport::Certificate> QNDRemoteTransport::certificateFromPEM(const std::string& pem) {
    X509Ptr x = readCertificate(pem);
    if (!x) return vorn::makeUnexpected(tlsError("the certificate does not parse"));
    return describe(x.get());
}

QNDStreamTransport::IOResult QNDRemoteTransport::status(TLS& tls, int result, const char* step, const std::string& who) {
    int error = SSL_get_error(tls.ssl.get(), result);
    switch (error) {
    case SSL_ERROR_WANT_READ: return {IOStatus::WantRead};
    case SSL_ERROR_WANT_WRITE: return {IOStatus::WantWrite};
    case SSL_ERROR_ZERO_RETURN: return {IOStatus::Closed};
    case SSL_ERROR_SYSCALL:
        if (errno == 0 || errno == EPIPE || errno == ECONNRESET) {
            ERR_clear_error();
            return {IOStatus::Closed};
        }
        return {IOStatus::Failed, 0, vorn::posixError(errno)};
    default: {
        tls.shutDown = true;  // no close_notify after a fatal error
        vorn::Error e = tlsError(step);
        remoteLog().error("%{public}s: %{public}@", who.c_str(), e);
        return {IOStatus::Failed, 0, e};
    }
    }
}

QNDStreamTransport::IOResult QNDRemoteTransport::handshake() {
    ERR_clear_error();
    int r = SSL_do_handshake(tls_->ssl.get());
    if (r != 1) return status(*tls_, r, "TLS handshake failed", description());
    X509Ptr peer(SSL_get1_peer_certificate(tls_->ssl.get()));
    if (!peer) return {IOStatus::Failed, 0, QNDErrorWithCodeAndUserInfo(QNDErrorCodePeerNotTrusted)};
    Certificate certificate = describe(peer.get());
    const bool trusted = trust_ ? trust_(certificate) : anchored_;
    if (!trusted) {
        remoteLog().error("%{public}s: refusing peer %{public}s (%{public}s): its certificate is not trusted",
                          description().c_str(), certificate.commonName.c_str(), certificate.fingerprint.c_str());
        return {IOStatus::Failed, 0,
                QNDErrorWithCodeAndUserInfo(QNDErrorCodePeerNotTrusted, {{"QNDPeerCertificateFingerprint", certificate.fingerprint}})};
    }
    peerCertificate_ = std::move(certificate);
    return {IOStatus::Done};
}

// TLS records on the network thread, through the TLS state the handshake left.
class QNDRemoteTransport::TLSChannel : public QNDStreamTransport::Channel {
public:
    TLSChannel(int fd, std::shared_ptr<TLS> tls, std::string description)
        : Channel(fd), tls_(std::move(tls)), description_(std::move(description)) {}

    IOResult readSome(std::uint8_t* buffer, std::size_t size) override {
        if (tls_->drained) {
            tls_->drained = false;
            return {IOStatus::WantRead};
        }
        ERR_clear_error();
        std::size_t n = 0;
        int r = SSL_read_ex(tls_->ssl.get(), buffer, size, &n);
        if (r == 1) {
            tls_->drained = SSL_has_pending(tls_->ssl.get()) == 0;
            return {IOStatus::Done, n};
        }
        return status(*tls_, r, "TLS read failed", description_);
    }

    IOResult writeSome(const std::uint8_t* bytes, std::size_t size) override {
        ERR_clear_error();
        std::size_t n = 0;
        int r = SSL_write_ex(tls_->ssl.get(), bytes, size, &n);
        if (r == 1) return {IOStatus::Done, n};
        return status(*tls_, r, "TLS write failed", description_);
    }

    void close() override {
        if (tls_->shutDown) return;
        tls_->shutDown = true;
        ERR_clear_error();
        SSL_shutdown(tls_->ssl.get());
        ERR_clear_error();
    }

private:
    std::shared_ptr<TLS> tls_;
    std::string description_;
};

std::shared_ptr<QNDStreamTransport::Channel> QNDRemoteTransport::makeChannel() {
    return std::make_shared<TLSChannel>(fd(), tls_, description());
}

std::string QNDRemoteTransport::description() const {
    std::string peer = peerCertificate_ ? peerCertificate_->commonName : std::string("?");
    return std::string("<QNDRemoteTransport ") + (server_ ? "server" : "client") + " peer " + peer + ">";
}
