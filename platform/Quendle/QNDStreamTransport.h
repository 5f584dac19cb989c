// The part shared by transports over a stream socket: non-blocking I/O,
// messages framed as a 4-byte big-endian length and that many bytes, a size
// cap on every frame, and an optional handshake (TLS) before the transport
// counts as open. Messages sent before the transport is open wait.
//
// The handshake runs on the main run loop (the peer's certificate is judged
// there). Once open, the socket and record work (reads, writes, TLS records,
// framing) runs on the main run loop, or, with setUsesNetworkThreads(true), on
// a network thread (QNDNetworkThreads): the main thread then hands it whole
// frames to send and gets whole messages back, in the order they came, then
// the close and its reason. close and invalidate wait until the network thread
// has let go of the socket, so afterwards nothing of this transport runs there.
//
// Subclass: QNDRemoteTransport (TLS over TCP); local peers use QNDKIPTransport instead.
// handshake() runs on the main thread; the Channel from makeChannel() only on
// the network thread. The transport owns its file descriptor and closes it.
// The public interface is main thread only.
#pragma once

#include "Foundation/RunLoop.h"
#include "Quendle/QNDTransport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNDStreamTransport : public QNDTransport {
public:
    ~QNDStreamTransport() override;

    void open() override;
    bool sendMessage(vorn::Data message) override;
    bool sendMessagePieces(QNDMessagePieces message) override;
    void invalidate() override;
    bool isOpen() const override { return state_ == State::Open; }
    // Before open(): once open, reads, writes and records on a network thread
    // instead of the main run loop. Off by default: each message then crosses
    // two threads, which costs a request-and-answer exchange more than the
    // record work it moves; it pays where many sessions keep the main thread busy.
    void setUsesNetworkThreads(bool uses) { usesNetworkThreads_ = uses; }
    bool usesNetworkThreads() const { return usesNetworkThreads_; }

protected:
    enum class IOStatus { Done, WantRead, WantWrite, Closed, Failed };
    struct IOResult {
        IOStatus status;
        std::size_t bytes = 0;
        vorn::Error error = {};
    };

    explicit QNDStreamTransport(int fd);  // takes ownership
    int fd() const { return fd_; }

    // What the network thread reads and writes through once the transport is
    // open: plain socket I/O by default; TLS gives its own. It is a separate
    // object so the network thread never calls into a transport being destroyed.
    class Channel {
    public:
        explicit Channel(int fd) : fd_(fd) {}
        virtual ~Channel() = default;
        virtual IOResult readSome(std::uint8_t* buffer, std::size_t size);
        virtual IOResult writeSome(const std::uint8_t* bytes, std::size_t size);
        virtual void close() {}  // the last call, before the socket is shut

    protected:
        int fd() const { return fd_; }

    private:
        int fd_;
    };

    // Main thread: the handshake before the transport opens (none by default),
    // then the channel for the network thread.
    virtual IOResult handshake();
    virtual std::shared_ptr<Channel> makeChannel();

    // Closes and tells the delegate why.
    void fail(const vorn::Error& error);

private:
    enum class State { Idle, Handshaking, Open, Closed };
    struct Network;
    void onReady(vorn::WatchEvents events);
    void continueHandshake();
    void startNetwork();
    void serveNetwork();
    void detachNetwork(bool flushFirst);
    void networkDidDeliver(std::vector<QNDMessageBuffer> messages, std::optional<vorn::Error> closed);
    void updateWatch();
    void close(bool flushFirst);

    int fd_;
    State state_ = State::Idle;
    vorn::WatchHandle watch_;
    vorn::WatchEvents watching_ = vorn::WatchEvents::Readable;
    bool wantWrite_ = false;
    std::vector<QNDMessagePieces> unsent_;  // messages sent before the network thread took over
    std::shared_ptr<Network> network_;
    bool usesNetworkThreads_ = false;
};
