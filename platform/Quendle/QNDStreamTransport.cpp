#include "Quendle/QNDStreamTransport.h"

#include "Quendle/QNDError.h"
#include "Quendle/QNDNetworkThreads.h"

#include <cerrno>
#include <fcntl.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kReadChunk = 64 * 1024;
// Frames at least this large keep their own buffer on both sides: sent from
// the message itself, received straight into a buffer of the frame's size.
constexpr std::size_t kLargeFrame = kReadChunk;

std::size_t frameLength(const std::uint8_t* h) {
    return (std::size_t(h[0]) << 24) | (std::size_t(h[1]) << 16) | (std::size_t(h[2]) << 8) | h[3];
}

// Bytes waiting to be written, in order: small frames packed together, a large
// message (or a message's large payload piece) kept as the segment it came in
// (its header and what is around it go with the small bytes before and after),
// so no frame is copied to be sent.
class Outbox {
public:
    bool empty() const { return segments_.empty(); }

    void appendFrame(QNDMessagePieces message) {
        const auto n = static_cast<std::uint32_t>(message.size());
        const std::uint8_t header[kHeaderSize] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                                                  std::uint8_t(n)};
        vorn::Data& tail = openTail();
        tail.insert(tail.end(), header, header + kHeaderSize);
        const vorn::Data& around = message.around;
        if (message.payload.size() >= kLargeFrame && around.size() < kLargeFrame) {
            const auto at = around.begin() + static_cast<std::ptrdiff_t>(message.at);
            tail.insert(tail.end(), around.begin(), at);
            segments_.push_back({std::move(message.payload), false});
            if (at != around.end()) {
                vorn::Data& after = openTail();
                after.insert(after.end(), at, around.end());
            }
            return;
        }
        vorn::Data whole = std::move(message).joined();
        if (whole.size() < kLargeFrame) {
            tail.insert(tail.end(), whole.begin(), whole.end());
        } else {
            segments_.push_back({std::move(whole), false});
        }
    }

    // Moves what other holds to the end of this one (small bytes packed on).
    void take(Outbox& other) {
        for (auto& segment : other.segments_) {
            if (segment.open) {
                vorn::Data& tail = openTail();
                if (tail.empty()) tail.swap(segment.bytes);
                else tail.insert(tail.end(), segment.bytes.begin(), segment.bytes.end());
            } else {
                segments_.push_back(std::move(segment));
            }
        }
        other.clear();
    }

    // What is to be written next (none when empty), and how much of it went.
    const std::uint8_t* next() const { return segments_.front().bytes.data() + offset_; }
    std::size_t nextSize() const { return segments_.front().bytes.size() - offset_; }
    void advance(std::size_t written) {
        offset_ += written;
        if (offset_ < segments_.front().bytes.size()) {
            segments_.front().open = false;  // partly written: later bytes go behind it
            return;
        }
        segments_.pop_front();
        offset_ = 0;
    }

    void clear() {
        segments_.clear();
        offset_ = 0;
    }

private:
    struct Segment {
        vorn::Data bytes;
        bool open;  // takes the bytes of later small frames
    };
    vorn::Data& openTail() {
        if (segments_.empty() || !segments_.back().open) segments_.push_back({{}, true});
        return segments_.back().bytes;
    }

    std::deque<Segment> segments_;
    std::size_t offset_ = 0;  // into the first segment
};

vorn::Error connectionLost() { return QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost); }
}  // namespace

// The transport's side on its network thread. Everything but the hand-over
// fields is touched only there; the main thread detaches (and waits) before
// it closes the socket.
struct QNDStreamTransport::Network : std::enable_shared_from_this<Network> {
    std::weak_ptr<QNDTransport> owner;  // copied into what goes to the main thread, never locked here
    // The network thread's loop, or none: the main run loop, looked up each
    // time (a test's loop may be gone before the transport is).
    vorn::RunLoop* const thread;
    const std::shared_ptr<Channel> channel;
    const int fd;
    const std::size_t maximumMessageSize;

    // Network thread only.
    bool attached = true;
    bool failed = false;
    vorn::WatchHandle watch;
    vorn::WatchEvents watching = vorn::WatchEvents::Readable;
    bool wantWrite = false;
    vorn::Data input;  // bytes read that are not a whole message yet
    QNDMessageBuffer body;  // a large frame's own storage, read into straight (not zeroed first)
    std::size_t bodyFilled = 0;
    bool readingBody = false;
    Outbox output;

    // Hand-over from the main thread.
    std::mutex mutex;
    Outbox pending;
    bool flushPosted = false;

    Network(QNDStreamTransport& transport, vorn::RunLoop* networkThread, std::shared_ptr<Channel> ioChannel)
        : owner(transport.weak_from_this()), thread(networkThread), channel(std::move(ioChannel)), fd(transport.fd_),
          maximumMessageSize(transport.maximumMessageSize()) {}

    void start() {
        updateWatch();
        // Records may have come with the handshake's last flight, already read into TLS.
        serve();
    }

    void enqueue(QNDMessagePieces message) {
        if (!thread) {  // the main run loop carries this transport: write at once
            {
                std::lock_guard lock(mutex);
                pending.appendFrame(std::move(message));
            }
            return writePending();
        }
        bool post = false;
        {
            std::lock_guard lock(mutex);
            pending.appendFrame(std::move(message));
            post = !flushPosted;
            flushPosted = true;
        }
        if (post) QNDNetworkThreads::post(*thread, [self = shared_from_this()] { self->writePending(); });
    }

    void writePending() {
        takePending();
        if (!attached || failed) return;
        if (auto error = flush()) return report({}, error);
        updateWatch();
    }

    void takePending() {
        std::lock_guard lock(mutex);
        flushPosted = false;
        output.take(pending);
    }

    void serve() {
        if (!attached || failed) return;
        wantWrite = false;
        std::vector<QNDMessageBuffer> messages;
        std::optional<vorn::Error> error = flush();
        if (!error) error = readAvailable(messages);
        if (!error) updateWatch();
        if (!messages.empty() || error) report(std::move(messages), std::move(error));
    }

    // Whole messages, then the end if there is one, to the main thread in order.
    void report(std::vector<QNDMessageBuffer> messages, std::optional<vorn::Error> error) {
        if (error) {
            failed = true;
            watch.cancel();
        }
        // On the main run loop itself the messages go up at once (nothing of
        // this object is touched after: the delegate may close the transport).
        if (!thread) {
            if (auto transport = std::static_pointer_cast<QNDStreamTransport>(owner.lock()))
                transport->networkDidDeliver(std::move(messages), std::move(error));
            return;
        }
        // Shared, since a task must be copyable and the messages can only move.
        auto batch = std::make_shared<std::vector<QNDMessageBuffer>>(std::move(messages));
        vorn::RunLoop::main().post([weak = owner, batch, error = std::move(error)]() mutable {
            if (auto transport = std::static_pointer_cast<QNDStreamTransport>(weak.lock()))
                transport->networkDidDeliver(std::move(*batch), std::move(error));
        });
    }

    std::optional<vorn::Error> flush() {
        while (!output.empty()) {
            IOResult r = channel->writeSome(output.next(), output.nextSize());
            switch (r.status) {
            case IOStatus::Done: output.advance(r.bytes); continue;
            case IOStatus::WantRead: return std::nullopt;
            case IOStatus::WantWrite: wantWrite = true; return std::nullopt;
            case IOStatus::Closed: return connectionLost();
            case IOStatus::Failed: return r.error;
            }
        }
        return std::nullopt;
    }

    std::optional<vorn::Error> readAvailable(std::vector<QNDMessageBuffer>& messages) {
        std::uint8_t chunk[kReadChunk];
        for (;;) {
            // A large frame's body goes straight into its buffer, no further than its end.
            std::uint8_t* into = readingBody ? body.data() + bodyFilled : chunk;
            IOResult r = channel->readSome(into, readingBody ? body.size() - bodyFilled : sizeof chunk);
            if (r.status == IOStatus::WantRead) return std::nullopt;
            if (r.status == IOStatus::WantWrite) {
                wantWrite = true;
                return std::nullopt;
            }
            if (r.status == IOStatus::Closed) return connectionLost();
            if (r.status == IOStatus::Failed) return r.error;
            if (readingBody) {
                bodyFilled += r.bytes;
                if (bodyFilled == body.size()) {
                    messages.push_back(std::move(body));
                    body = {};
                    readingBody = false;
                }
                continue;
            }
            input.insert(input.end(), chunk, chunk + r.bytes);
            if (auto error = takeFrames(messages)) return error;
        }
    }

    // Whole frames out of input; a large frame begun there moves to its own buffer.
    std::optional<vorn::Error> takeFrames(std::vector<QNDMessageBuffer>& messages) {
        std::size_t offset = 0;
        while (input.size() - offset >= kHeaderSize) {
            const std::uint8_t* h = input.data() + offset;
            const std::size_t length = frameLength(h);
            if (length > maximumMessageSize) {
                return QNDErrorWithCodeAndUserInfo(
                    QNDErrorCodeMessageInvalid,
                    {{vorn::kLocalizedDescriptionKey, "message of " + std::to_string(length) + " bytes is too large"}});
            }
            const std::size_t have = input.size() - offset - kHeaderSize;
            if (have < length) {
                if (length >= kLargeFrame) {
                    // Within the size cap checked above; the rest is read into it.
                    body = QNDMessageBuffer::ofLength(length);
                    std::copy(h + kHeaderSize, h + kHeaderSize + have, body.data());
                    bodyFilled = have;
                    readingBody = true;
                    offset = input.size();
                }
                break;
            }
            messages.emplace_back(vorn::Data(h + kHeaderSize, h + kHeaderSize + length));
            offset += kHeaderSize + length;
        }
        if (offset == input.size()) input.clear();
        else input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(offset));
        return std::nullopt;
    }

    void updateWatch() {
        if (!attached || failed) return;
        const bool pendingOutput = !output.empty();
        auto wanted = (wantWrite || pendingOutput) ? vorn::WatchEvents::ReadWrite : vorn::WatchEvents::Readable;
        if (watch.isValid() && wanted == watching) return;
        watch.cancel();
        watching = wanted;
        watch = (thread ? *thread : vorn::RunLoop::main()).watch(fd, wanted, [weak = weak_from_this()](vorn::WatchEvents) {
            if (auto self = weak.lock()) self->serve();
        });
    }

    // Last work here: what fits in the socket now when asked, the channel's close.
    void detach(bool flushFirst) {
        if (!attached) return;
        if (flushFirst && !failed) {
            takePending();
            flush();
        }
        watch.cancel();
        channel->close();
        attached = false;
    }
};

QNDStreamTransport::QNDStreamTransport(int fd) : fd_(fd) {
    if (fd_ >= 0) {
        int flags = ::fcntl(fd_, F_GETFL, 0);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
}

QNDStreamTransport::~QNDStreamTransport() {
    detachNetwork(false);
    watch_.cancel();
    if (fd_ >= 0) ::close(fd_);
}

void QNDStreamTransport::open() {
    if (state_ != State::Idle) return;
    if (fd_ < 0) {
        auto self = shared_from_this();
        vorn::RunLoop::main().post([self] { static_cast<QNDStreamTransport&>(*self).fail(connectionLost()); });
        return;
    }
    state_ = State::Handshaking;
    updateWatch();
    // The handshake's first step (a TLS client's hello) may be due before any event.
    vorn::RunLoop::main().post([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<QNDStreamTransport>(weak.lock()))
            if (self->state_ == State::Handshaking) self->continueHandshake();
    });
}

bool QNDStreamTransport::sendMessage(vorn::Data message) { return sendMessagePieces(std::move(message)); }

bool QNDStreamTransport::sendMessagePieces(QNDMessagePieces message) {
    if (state_ == State::Closed || message.size() > maximumMessageSize() || message.size() > 0xFFFFFFFFu) return false;
    if (network_) network_->enqueue(std::move(message));
    else unsent_.push_back(std::move(message));
    return true;
}

void QNDStreamTransport::invalidate() {
    if (state_ == State::Closed) return;
    close(true);  // best effort: what fits in the socket now
}

void QNDStreamTransport::close(bool flushFirst) {
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    watch_.cancel();
    detachNetwork(flushFirst);
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
    unsent_.clear();
}

void QNDStreamTransport::detachNetwork(bool flushFirst) {
    auto network = std::move(network_);
    if (!network) return;
    auto detach = [network, flushFirst] { network->detach(flushFirst); };
    if (!network->thread || network->thread->isCurrentThread()) return detach();
    // A mutex and condition (not a future): the hand-back is then visible to race checkers too.
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    if (!QNDNetworkThreads::post(*network->thread, [&] {
            detach();
            std::lock_guard lock(mutex);
            done = true;
            condition.notify_one();
        }))
        return detach();  // a forked child: the thread is not there
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return done; });
}

void QNDStreamTransport::fail(const vorn::Error& error) {
    if (state_ == State::Closed) return;
    auto self = shared_from_this();
    close(false);
    notifyClose(error);
}

void QNDStreamTransport::networkDidDeliver(std::vector<QNDMessageBuffer> messages, std::optional<vorn::Error> closed) {
    auto self = shared_from_this();
    for (auto& message : messages) {
        if (state_ != State::Open) return;  // the delegate closed us
        notifyMessage(std::move(message));
    }
    if (closed && state_ == State::Open) fail(*closed);
}

void QNDStreamTransport::updateWatch() {
    if (state_ != State::Handshaking) return;
    auto wanted = wantWrite_ ? vorn::WatchEvents::ReadWrite : vorn::WatchEvents::Readable;
    if (watch_.isValid() && wanted == watching_) return;
    watch_.cancel();
    watching_ = wanted;
    watch_ = vorn::RunLoop::main().watch(fd_, wanted, [weak = weak_from_this()](vorn::WatchEvents ready) {
        if (auto self = std::static_pointer_cast<QNDStreamTransport>(weak.lock())) self->onReady(ready);
    });
}

void QNDStreamTransport::onReady(vorn::WatchEvents) {
    auto self = shared_from_this();
    if (state_ == State::Handshaking) continueHandshake();
}

void QNDStreamTransport::continueHandshake() {
    auto self = shared_from_this();
    IOResult r = handshake();
    switch (r.status) {
    case IOStatus::Done:
        state_ = State::Open;
        watch_.cancel();
        startNetwork();
        notifyOpen();
        if (state_ == State::Open) serveNetwork();
        return;
    case IOStatus::WantRead: wantWrite_ = false; return updateWatch();
    case IOStatus::WantWrite: wantWrite_ = true; return updateWatch();
    case IOStatus::Closed: return fail(connectionLost());
    case IOStatus::Failed: return fail(r.error);
    }
}

void QNDStreamTransport::startNetwork() {
    network_ = std::make_shared<Network>(*this, usesNetworkThreads_ ? &QNDNetworkThreads::next() : nullptr, makeChannel());
    {
        std::lock_guard lock(network_->mutex);
        for (auto& message : unsent_) network_->pending.appendFrame(std::move(message));
    }
    unsent_.clear();
}

void QNDStreamTransport::serveNetwork() {
    auto start = [network = network_] {
        network->takePending();
        network->start();
    };
    if (!network_->thread) start();
    else QNDNetworkThreads::post(*network_->thread, std::move(start));
}

QNDStreamTransport::IOResult QNDStreamTransport::handshake() { return {IOStatus::Done}; }

std::shared_ptr<QNDStreamTransport::Channel> QNDStreamTransport::makeChannel() { return std::make_shared<Channel>(fd_); }

QNDStreamTransport::IOResult QNDStreamTransport::Channel::readSome(std::uint8_t* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n > 0) return {IOStatus::Done, std::size_t(n)};
        if (n == 0) return {IOStatus::Closed};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IOStatus::WantRead};
        // A peer gone with our bytes unread resets the connection: lost, as on the write side.
        if (errno == ECONNRESET) return {IOStatus::Closed};
        return {IOStatus::Failed, 0, vorn::posixError(errno)};
    }
}

QNDStreamTransport::IOResult QNDStreamTransport::Channel::writeSome(const std::uint8_t* bytes, std::size_t size) {
    for (;;) {
        ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL);
        if (n >= 0) return {IOStatus::Done, std::size_t(n)};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IOStatus::WantWrite};
        if (errno == EPIPE || errno == ECONNRESET) return {IOStatus::Closed};
        return {IOStatus::Failed, 0, vorn::posixError(errno)};
    }
}
