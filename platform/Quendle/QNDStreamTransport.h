// The part shared by transports over a stream socket: non-blocking I/O on the
// main run loop, messages framed as a 4-byte big-endian length and that many
// bytes, a size cap on every frame, and an optional handshake (TLS) before the
// transport counts as open. Messages sent before the transport is open wait.
//
// Subclass: QNDRemoteTransport (TLS over TCP); local peers use QNDKIPTransport instead.
// The transport owns its file descriptor and closes it. Main thread only.
#pragma once

#include "Foundation/RunLoop.h"
#include "Quendle/QNDTransport.h"

#include <cstdint>
#include <deque>
#include <string>

class QNDStreamTransport : public QNDTransport {
public:
    ~QNDStreamTransport() override;

    void open() override;
    bool sendMessage(vorn::Data message) override;
    void invalidate() override;
    bool isOpen() const override { return state_ == State::Open; }

protected:
    enum class IOStatus { Done, WantRead, WantWrite, Closed, Failed };
    struct IOResult {
        IOStatus status;
        std::size_t bytes = 0;
        vorn::Error error = {};
    };

    explicit QNDStreamTransport(int fd);  // takes ownership
    int fd() const { return fd_; }

    // Plain socket I/O by default; TLS overrides all three.
    virtual IOResult handshake();
    virtual IOResult readSome(std::uint8_t* buffer, std::size_t size);
    virtual IOResult writeSome(const std::uint8_t* bytes, std::size_t size);
    virtual void closeChannel() {}

    // Closes and tells the delegate why.
    void fail(const vorn::Error& error);

private:
    enum class State { Idle, Handshaking, Open, Closed };
    void onReady(vorn::WatchEvents events);
    void continueHandshake();
    void readAvailable();
    void flush();
    void updateWatch();
    void close();

    int fd_;
    State state_ = State::Idle;
    vorn::WatchHandle watch_;
    vorn::WatchEvents watching_ = vorn::WatchEvents::Readable;
    bool wantWrite_ = false;
    vorn::Data input_;
    vorn::Data output_;
    std::size_t outputOffset_ = 0;
};
