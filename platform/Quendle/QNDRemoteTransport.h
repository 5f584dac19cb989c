// The transport of remote peers: TCP with TLS 1.3, both sides presenting a
// certificate. Before the transport opens (before any message is read) each
// side decides on the other's certificate: with anchors configured the chain
// must lead to one of them, and the trust callback, when given, must accept
// it; with neither, every peer is refused.
//
//   QNDRemoteTransport::Configuration tls;
//   tls.certificatePEM = identity.certificate;
//   tls.privateKeyPEM = identity.privateKey;     // never logged
//   tls.trust = [pinned](const QNDRemoteTransport::Certificate& peer) { return pinned.count(peer.fingerprint) > 0; };
//   listener->setAcceptHandler([&](int fd) {
//       if (auto t = QNDRemoteTransport::makeServer(fd, tls)) server->connectWithClientTransport(*t);
//   });
//   auto t = QNDRemoteTransport::connect("127.0.0.1", port, tls);
//
// A refused peer closes the transport with Quendle error 7. Main thread only;
// once open, TLS records are read and written on the transport's network thread.
// Making the first one sets SIGPIPE to be ignored in the process (TLS writes
// to a vanished peer then fail with EPIPE instead of ending the process).
#pragma once

#include "Quendle/QNDStreamTransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNDRemoteTransport : public QNDStreamTransport {
public:
    struct Certificate {
        vorn::Data der;
        std::string commonName;
        std::string fingerprint;  // SHA-256 of the DER form, upper-case hex
    };
    using TrustEvaluator = std::function<bool(const Certificate& peer)>;
    struct Configuration {
        std::string certificatePEM;
        std::string privateKeyPEM;
        std::vector<std::string> anchorCertificatesPEM;
        TrustEvaluator trust;
    };

    static vorn::Expected<std::shared_ptr<QNDRemoteTransport>> makeServer(int fd, const Configuration& configuration);
    static vorn::Expected<std::shared_ptr<QNDRemoteTransport>> makeClient(int fd, const Configuration& configuration);
    // Connects over TCP (blocking until the TCP connection stands), then runs TLS on the run loop.
    static vorn::Expected<std::shared_ptr<QNDRemoteTransport>> connect(const std::string& address, std::uint16_t port,
                                                                       const Configuration& configuration);
    static vorn::Expected<Certificate> certificateFromPEM(const std::string& pem);

    ~QNDRemoteTransport() override;

    // The peer's certificate, once the handshake is done.
    const std::optional<Certificate>& peerCertificate() const { return peerCertificate_; }
    bool isServer() const { return server_; }
    std::string description() const override;

    struct TLS;
    QNDRemoteTransport(int fd, bool server, std::shared_ptr<TLS> tls, TrustEvaluator trust, bool anchored);  // use the factories

protected:
    IOResult handshake() override;
    std::shared_ptr<Channel> makeChannel() override;

private:
    static vorn::Expected<std::shared_ptr<QNDRemoteTransport>> make(int fd, bool server, const Configuration& configuration);
    class TLSChannel;
    static IOResult status(TLS& tls, int result, const char* step, const std::string& who);

    bool server_;
    std::shared_ptr<TLS> tls_;  // shared with the channel once open; then used only there
    TrustEvaluator trust_;
    bool anchored_;
    std::optional<Certificate> peerCertificate_;
};
