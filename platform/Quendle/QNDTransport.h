// A bidirectional message channel between a task client and a task server.
// Subclasses carry whole messages: QNDLoopbackTransport in one process,
// QNDKIPTransport over a local KIP connection, QNDRemoteTransport
// over TCP with TLS. The class of a transport tells local peers from remote
// ones (`dynamic_cast<QNDRemoteTransport*>`).
//
//   transport->setDelegate(weak_from_this());
//   transport->open();                      // transportDidOpen once ready
//   transport->sendMessage(bytes);          // in order; refused above maximumMessageSize()
//   transport->sendMessagePieces(pieces);   // the same, a large payload in its own buffer
//   transport->invalidate();                // sends what is queued, then closes
//
// Main thread only; delegate calls come on the main run loop. After
// transportDidClose (or invalidate) nothing more is delivered. A peer message
// larger than maximumMessageSize() closes the transport with Quendle error 6.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "Quendle/QNDMessageBuffer.h"
#include "Quendle/QNDMessagePieces.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class QNDTransport;

class QNDTransportDelegate {
public:
    virtual ~QNDTransportDelegate() = default;
    virtual void transportDidOpen(QNDTransport& transport) = 0;
    // A large message comes in storage of its own (QNDMessageBuffer): read it
    // where it lies, and keep it moved, not copied, while that is needed.
    virtual void transportDidReceiveMessage(QNDTransport& transport, QNDMessageBuffer message) = 0;
    // The peer went away or the channel failed; `error` says why.
    virtual void transportDidClose(QNDTransport& transport, const vorn::Error& error) = 0;
};

class QNDTransport : public std::enable_shared_from_this<QNDTransport> {
public:
    static constexpr std::size_t kDefaultMaximumMessageSize = 4u << 20;

    virtual ~QNDTransport();

    void setDelegate(std::weak_ptr<QNDTransportDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QNDTransportDelegate> delegate() const { return delegate_.lock(); }

    virtual void open() = 0;
    // False (and nothing sent) when closed or the message is too large.
    virtual bool sendMessage(vorn::Data message) = 0;
    // The same for a message in pieces: the stream transports send a large
    // payload from its own buffer; by default the pieces are joined first.
    virtual bool sendMessagePieces(QNDMessagePieces message);
    virtual void invalidate() = 0;
    virtual bool isOpen() const = 0;
    virtual std::string description() const = 0;

    std::size_t maximumMessageSize() const { return maximumMessageSize_; }
    void setMaximumMessageSize(std::size_t bytes) { maximumMessageSize_ = bytes; }

protected:
    void notifyOpen();
    void notifyMessage(QNDMessageBuffer message);
    void notifyClose(const vorn::Error& error);

private:
    std::weak_ptr<QNDTransportDelegate> delegate_;
    std::size_t maximumMessageSize_ = kDefaultMaximumMessageSize;
};
