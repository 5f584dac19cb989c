// A small SMTP server on loopback with TLS from the start (smtps), for tests,
// benchmarks and the demo. It makes a fresh self-signed certificate for
// 127.0.0.1 at start and writes it where the client can trust it.
//
//   SMTPSink sink;
//   auto port = sink.start(tempDir + "/sink-ca.pem");      // 127.0.0.1, port chosen by the system
//   sink.setReplyForData([](const SMTPSink::Envelope&) { return 451; });
//   ... deliver to "smtps://127.0.0.1:<port>" with caFile = sink.caFile() ...
//   sink.stop();                                           // also done by the destructor
//
// Each connection is served on a thread of its own, so a client that keeps
// its connection open between messages holds up nobody else; a connection
// carries any number of messages, one transaction (MAIL, RCPT, DATA) at a time
// as a real server takes them (a second MAIL before the first ends is refused).
// stop() ends the sessions still open.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

class SMTPSink {
public:
    struct Envelope {
        std::string from;
        std::vector<std::string> recipients;
        std::string data;       // dot-unstuffed, without the final "."
        std::string authUser;   // empty without login
    };
    // Reply code for the end of DATA (250 accepts; 4xx and 5xx refuse).
    using DataReply = std::function<int(const Envelope&)>;

    SMTPSink();
    ~SMTPSink();
    SMTPSink(const SMTPSink&) = delete;
    SMTPSink& operator=(const SMTPSink&) = delete;

    // Listens on 127.0.0.1; returns the port, or 0 on failure.
    std::uint16_t start(const std::string& caFile);
    void stop();

    std::uint16_t port() const { return port_; }
    const std::string& caFile() const { return caFile_; }
    std::string url() const { return "smtps://127.0.0.1:" + std::to_string(port_); }
    void setReplyForData(DataReply reply);
    // Closes a connection after this many messages, as servers with a limit
    // per session do (0: no limit).
    void setMessagesPerConnection(std::size_t limit);
    // Only this login is accepted when set; otherwise any login is.
    void setCredentials(std::string user, std::string password);

    std::vector<Envelope> received() const;   // accepted messages, in order
    std::size_t attempts() const;             // DATA ends seen, accepted or not
    std::size_t connections() const;          // TLS sessions served (a client may send several messages on one)
    void clear();

private:
    void serve();
    void handleConnection(int fd);

    struct TLS;
    std::unique_ptr<TLS> tls_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::string caFile_;
    std::thread thread_;
    struct Session {
        int fd;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Session> sessions_;  // the serving thread's, and stop()'s once it has ended
    mutable std::mutex mutex_;
    DataReply reply_;
    std::string user_, password_;
    std::vector<Envelope> received_;
    std::size_t attempts_ = 0;
    std::size_t connections_ = 0;
    std::size_t messagesPerConnection_ = 0;
};

}  // namespace vorn
