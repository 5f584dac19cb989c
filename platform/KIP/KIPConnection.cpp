#include "KIP/KIPConnection.h"

#include "Foundation/VornRoot.h"
#include "KIP/KIPEntitlements.h"
#include "KIP/KIPError.h"
#include "KIP/KIPFrameEncoding.h"
#include "KIP/KIPListener.h"
#include "KIP/KIPPeer.h"
#include "KIP/KIPSocket.h"
#include "Log/Log.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "Connection");
    return logger;
}

thread_local std::weak_ptr<KIPConnection> tCurrentConnection;

struct CurrentConnectionScope {
    std::weak_ptr<KIPConnection> previous;
    explicit CurrentConnectionScope(std::weak_ptr<KIPConnection> connection) : previous(tCurrentConnection) {
        tCurrentConnection = std::move(connection);
    }
    ~CurrentConnectionScope() { tCurrentConnection = previous; }
};

// Message kinds on the wire.
constexpr const char* kKind = "k";
constexpr const char* kHello = "hello";
constexpr const char* kAccepted = "accepted";
constexpr const char* kCall = "call";
constexpr const char* kReply = "reply";
constexpr const char* kMessage = "msg";

enum class State { Idle, Handshake, Deciding, Open, Interrupted, Invalidated };

// Builds an envelope in place: arguments and results are moved in, never
// copied (a braced Dictionary copies every item), and written as fields, with
// no dictionary built around them.
class Envelope {
public:
    explicit Envelope(const char* kind) { set(kKind, kind); }
    Envelope& set(const char* key, Value value) {
        for (std::size_t i = 0; i < count_; ++i) {
            if (keys_[i] == key) {
                values_[i] = std::move(value);
                return *this;
            }
        }
        keys_[count_] = key;
        values_[count_++] = std::move(value);
        return *this;
    }
    Expected<Data> frame(std::size_t maxBytes) const {
        std::array<PropertyList::Field, kMaxFields> fields;
        for (std::size_t i = 0; i < count_; ++i) fields[i] = {keys_[i], &values_[i]};
        std::sort(fields.begin(), fields.begin() + std::ptrdiff_t(count_),
                  [](const PropertyList::Field& a, const PropertyList::Field& b) { return a.key < b.key; });
        return encodeKIPFrame(std::span<const PropertyList::Field>(fields.data(), count_), maxBytes);
    }

private:
    static constexpr std::size_t kMaxFields = 4;  // kind and at most three more
    std::array<std::string_view, kMaxFields> keys_;
    std::array<Value, kMaxFields> values_;
    std::size_t count_ = 0;
};

}  // namespace

class KIPConnection::Impl : public std::enable_shared_from_this<Impl> {
public:
    Impl(std::string serviceName, std::uint64_t options, bool serverSide, const KIPConfiguration& configuration)
        : loop(configuration.runLoop ? *configuration.runLoop : RunLoop::main()),
          queue(configuration.queue),
          configuration(configuration),
          serviceName(std::move(serviceName)),
          socketPath(KIPConnection::socketPath(this->serviceName)),
          serverSide(serverSide),
          options(options),
          codec(configuration.maxMessageBytes) {}

    RunLoop& loop;
    std::shared_ptr<DispatchQueue> queue;
    KIPConfiguration configuration;
    std::string serviceName;
    std::string socketPath;
    bool serverSide;
    std::weak_ptr<KIPConnection> owner;
    std::weak_ptr<KIPListener> listener;

    mutable std::mutex mutex;  // guards the members below up to `state`
    std::uint64_t options;
    KIPPeer peer;
    Dictionary entitlements;
    std::shared_ptr<KIPExportedObject> exported;
    std::function<void()> interruptionHandler;
    std::function<void()> invalidationHandler;
    std::atomic<State> state{State::Idle};

    // Touched on the loop thread only.
    bool resumed = false;
    KIPSocket socket;
    WatchHandle readWatch;
    WatchHandle writeWatch;
    TimerHandle handshakeTimer;
    KIPMessageCodec codec;
    Data out;
    std::size_t outOffset = 0;
    std::vector<Data> waitingFrames;  // written once the connection may write
    std::map<std::uint64_t, ReplyHandler> pending;
    std::uint64_t nextIdentifier = 1;
    std::uint64_t generation = 0;  // one per socket, so late replies never reach a newer socket
    std::string invalidReason = "connection invalidated";

    void onLoop(Task task) {
        if (loop.isCurrentThread()) {
            task();
        } else {
            loop.post(std::move(task));
        }
    }

    void deliver(Task task) {
        if (queue) {
            queue->async(std::move(task));
        } else {
            loop.post(std::move(task));
        }
    }

    // What was just read: without a queue of its own, a connection runs it
    // right there on its loop's thread (messages, calls and replies keep their
    // order, and a round trip costs no extra loop pass). Never from a caller's
    // own call, which must not see its handler run before it returns.
    void deliverIncoming(Task task) {
        if (!queue && loop.isCurrentThread()) return task();
        deliver(std::move(task));
    }

    void deliverReply(ReplyHandler reply, Expected<Dictionary> result, bool incoming = false) {
        if (!reply) return;
        Task task([reply = std::move(reply), result = std::move(result)]() mutable { reply(std::move(result)); });
        if (incoming) deliverIncoming(std::move(task));
        else deliver(std::move(task));
    }

    std::string describe() const {
        char text[64];
        std::snprintf(text, sizeof text, " (pid %d)", int(peer.processIdentifier));
        return (serverSide ? "connection from " : "connection to ") + serviceName + text;
    }

    bool canWrite() const { return socket.isValid() && (!serverSide || state == State::Open); }

    // Takes a connected socket: reads who is there, then starts reading.
    void attach(KIPSocket s) {
        socket = std::move(s);
        socket.setNonBlocking();
        ++generation;
        codec = KIPMessageCodec(configuration.maxMessageBytes);
        out.clear();
        outOffset = 0;
        KIPPeer who;
        if (auto p = KIPPeer::fromSocket(socket.fd())) who = std::move(*p);
        Dictionary rights = KIPEntitlements::load().entitlementsFor(who);
        {
            std::lock_guard lock(mutex);
            peer = std::move(who);
            entitlements = std::move(rights);
        }
        std::weak_ptr<Impl> weak = weak_from_this();
        readWatch = loop.watch(socket.fd(), WatchEvents::Readable, [weak](WatchEvents) {
            if (auto self = weak.lock()) self->onReadable();
        });
        if (serverSide) {
            state = State::Handshake;
            handshakeTimer = loop.after(configuration.handshakeTimeout, [weak] {
                auto self = weak.lock();
                if (!self || self->state != State::Handshake) return;
                log().error("Closing %{public}@: no hello within %.1f s", self->describe(), self->configuration.handshakeTimeout);
                self->lost();
            });
        } else {
            state = State::Handshake;
            std::uint64_t opts;
            {
                std::lock_guard lock(mutex);
                opts = options;
            }
            if (auto frame = Envelope(kHello).set("options", opts).set("service", serviceName).frame(configuration.maxMessageBytes))
                write(std::move(*frame));
            flushWaiting();
        }
    }

    std::optional<Error> connectClient() {
        auto s = KIPSocket::connectStream(socketPath);
        if (!s) return s.error();
        attach(std::move(*s));
        return std::nullopt;
    }

    void flushWaiting() {
        auto frames = std::move(waitingFrames);
        waitingFrames.clear();
        for (auto& frame : frames) {
            if (!canWrite()) break;
            write(std::move(frame));
        }
    }

    void write(Data frame) {
        if (!socket.isValid()) return;
        // A peer that stops reading must not make us buffer without end.
        if (out.size() - outOffset + frame.size() > 16 * configuration.maxMessageBytes) {
            log().error("Closing %{public}@: the peer is not reading (%zu bytes waiting)", describe(),
                        out.size() - outOffset);
            lost();
            return;
        }
        if (out.empty()) {
            out = std::move(frame);
            outOffset = 0;
        } else {
            dropWritten();
            out.insert(out.end(), frame.begin(), frame.end());
        }
        flush();
    }

    // A peer that keeps reading, but slower than we write, never lets the
    // buffer empty: what it has taken must not stay in memory for ever.
    // Dropped once it outweighs what is left, so each byte moves at most once.
    void dropWritten() {
        if (outOffset == 0 || outOffset < out.size() - outOffset) return;
        out.erase(out.begin(), out.begin() + std::ptrdiff_t(outOffset));
        outOffset = 0;
    }

    void flush() {
        while (socket.isValid() && outOffset < out.size()) {
            ssize_t n = ::send(socket.fd(), out.data() + outOffset, out.size() - outOffset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                outOffset += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!writeWatch.isValid()) {
                    std::weak_ptr<Impl> weak = weak_from_this();
                    writeWatch = loop.watch(socket.fd(), WatchEvents::Writable, [weak](WatchEvents) {
                        if (auto self = weak.lock()) self->flush();
                    });
                }
                return;
            }
            lost();
            return;
        }
        out.clear();
        outOffset = 0;
        writeWatch.cancel();
    }

    void onReadable() {
        if (!socket.isValid()) return;
        std::uint8_t buffer[65536];
        bool ended = false;
        for (int round = 0; round < 16; ++round) {
            ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                codec.append(std::span<const std::uint8_t>(buffer, std::size_t(n)));
                if (std::size_t(n) < sizeof buffer) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            ended = true;
            break;
        }
        auto keep = shared_from_this();
        processIncoming();
        if (ended && socket.isValid()) {
            if (codec.bufferedBytes() > 0 && state != State::Deciding && (!serverSide || resumed))
                log().error("Closing %{public}@: message truncated (%zu bytes of an unfinished message)", describe(),
                            codec.bufferedBytes());
            lost();
        }
    }

    void processIncoming() {
        while (socket.isValid()) {
            if (serverSide && state == State::Deciding) return;
            if (serverSide && state == State::Open && !resumed) return;
            auto next = codec.nextView();
            if (!next) {
                log().error("Closing %{public}@: %{public}@", describe(),
                            next.error().userInfo.string(kKIPErrorReasonKey).value_or(next.error().description()));
                lost();
                return;
            }
            if (!next->has_value()) return;
            if (!handle(**next)) {
                lost();
                return;
            }
        }
    }

    bool protocolError(const char* what) {
        log().error("Closing %{public}@: %{public}s", describe(), what);
        return false;
    }

    // Messages, the bulk of an open connection's traffic, are read in place;
    // the rest as a dictionary.
    bool handle(const BinaryPropertyListView& view) {
        const auto root = view.root();
        if (state != State::Handshake) {
            auto kindField = root.find(kKind);
            auto kind = kindField ? kindField->string() : std::nullopt;
            if (kind && *kind == kMessage) return handleMessage(root);
        }
        Value whole = root.value();
        return handle(std::move(*whole.asDictionary()));
    }

    bool handle(Dictionary message) {
        auto kind = message.string(kKind);
        if (!kind) return protocolError("message without a kind");
        if (state == State::Handshake) {
            if (serverSide) {
                if (*kind != kHello) return protocolError("first message is not a hello");
                handshakeTimer.cancel();
                {
                    std::lock_guard lock(mutex);
                    options = std::uint64_t(message.integer("options"));
                }
                state = State::Deciding;
                auto self = owner.lock();
                auto gate = listener.lock();
                if (!self || !gate) {
                    finishHandshake(false);
                    return true;
                }
                gate->decide(self);
                return true;
            }
            if (*kind != kAccepted) return protocolError("service answered without accepting");
            state = State::Open;
            return true;
        }
        if (*kind == kCall) return handleCall(message);
        if (*kind == kReply) return handleReply(message);
        return protocolError("unknown message kind");
    }

    // The arguments of a decoded message, moved out of it: it is not used again.
    static Dictionary takeArguments(Dictionary& message) {
        Value* value = message.find("args");
        Dictionary* given = value ? value->asDictionary() : nullptr;
        return given ? std::move(*given) : Dictionary();
    }

    bool handleCall(Dictionary& message) {
        auto identifier = message.number("id");
        auto operation = message.string("op");
        if (!identifier || !operation) return protocolError("call without id or operation");
        const Dictionary* given = message.dictionary("args");
        if (message.contains("args") && !given) return protocolError("call arguments are not a dictionary");
        Dictionary arguments = takeArguments(message);
        std::shared_ptr<KIPExportedObject> object;
        {
            std::lock_guard lock(mutex);
            object = exported;
        }
        auto handler = object ? object->callHandler(*operation) : KIPExportedObject::CallHandler();
        std::uint64_t id = std::uint64_t(*identifier);
        if (!handler) {
            sendReply(id, makeUnexpected(makeKIPError(kKIPErrorUnknownOperation, "no operation named " + *operation)));
            return true;
        }
        std::weak_ptr<Impl> weak = weak_from_this();
        KIPReply reply([weak, id, generation = generation](Expected<Dictionary> result) {
            auto self = weak.lock();
            if (!self) return;
            self->onLoop([self, id, generation, result = std::move(result)]() mutable {
                if (self->generation == generation) self->sendReply(id, std::move(result));
            });
        });
        deliverIncoming([owner = owner, handler = std::move(handler), arguments = std::move(arguments), reply]() {
            CurrentConnectionScope scope(owner);
            handler(arguments, reply);
        });
        return true;
    }

    bool handleReply(Dictionary& message) {
        auto identifier = message.number("id");
        if (!identifier) return protocolError("reply without id");
        Expected<Dictionary> result = Dictionary();
        if (const Dictionary* error = message.dictionary("error")) {
            auto decoded = Error::fromDictionary(*error);
            if (!decoded) return protocolError("reply with a malformed error");
            result = makeUnexpected(std::move(*decoded));
        } else if (Value* value = message.find("result"); value && value->asDictionary()) {
            result = std::move(*value->asDictionary());
        } else if (message.contains("result")) {
            return protocolError("reply result is not a dictionary");
        }
        auto it = pending.find(std::uint64_t(*identifier));
        if (it == pending.end()) {
            log().debug("Ignoring a reply to no pending call on %{public}@", describe());
            return true;
        }
        ReplyHandler reply = std::move(it->second);
        pending.erase(it);
        deliverReply(std::move(reply), std::move(result), true);
        return true;
    }

    bool handleMessage(const BinaryPropertyListView::Object& message) {
        auto nameField = message.find("op");
        auto name = nameField ? nameField->string() : std::nullopt;
        if (!name) return protocolError("message without a name");
        auto given = message.find("args");
        if (given && given->type() != ValueType::Dictionary) return protocolError("message arguments are not a dictionary");
        std::shared_ptr<KIPExportedObject> object;
        {
            std::lock_guard lock(mutex);
            object = exported;
        }
        if (auto inPlace = object ? object->inPlaceMessageHandler(*name) : nullptr) {
            if (!queue && loop.isCurrentThread()) {
                CurrentConnectionScope scope(owner);
                (*inPlace)(given);
                return true;
            }
            // Run later, from bytes of its own.
            auto bytes = std::make_shared<const Data>(message.view().bytes().begin(), message.view().bytes().end());
            deliver([owner = owner, inPlace = std::move(inPlace), bytes, limits = message.view().limits()] {
                auto view = BinaryPropertyListView::open(*bytes, limits);
                if (!view) return;
                CurrentConnectionScope scope(owner);
                (*inPlace)(view->root().find("args"));
            });
            return true;
        }
        auto handler = object ? object->messageHandler(*name) : KIPExportedObject::MessageHandler();
        if (!handler) {
            log().info("No handler for message %{public}@ on %{public}@", *name, describe());
            return true;
        }
        Dictionary arguments;
        if (given) arguments = std::move(*given->value().asDictionary());
        deliverIncoming([owner = owner, handler = std::move(handler), arguments = std::move(arguments)]() {
            CurrentConnectionScope scope(owner);
            handler(arguments);
        });
        return true;
    }

    void sendReply(std::uint64_t id, Expected<Dictionary> result) {
        if (!socket.isValid() || state != State::Open) return;
        Envelope message(kReply);
        message.set("id", id);
        if (result) {
            message.set("result", std::move(*result));
        } else {
            message.set("error", result.error().toDictionary());
        }
        auto frame = message.frame(configuration.maxMessageBytes);
        if (!frame) {
            log().error("Reply on %{public}@ could not be sent: %@", describe(), frame.error());
            Dictionary failure{{kKind, kReply}, {"id", id}, {"error", frame.error().toDictionary()}};
            frame = KIPMessageCodec::encode(failure, configuration.maxMessageBytes);
            if (!frame) return;
        }
        write(std::move(*frame));
    }

    // Queues or writes a frame; on a client whose service went away, connects
    // again first. Returns the error that stops it.
    std::optional<Error> transmit(Data frame) {
        State now = state;
        if (now == State::Invalidated) return makeKIPError(kKIPErrorConnectionInvalid, invalidReason);
        if (!socket.isValid() && !serverSide) {
            if (now == State::Idle) {
                waitingFrames.push_back(std::move(frame));
                return std::nullopt;
            }
            if (auto error = connectClient()) {
                log().error("Reconnecting %{public}@ failed: %{public}@", describe(), error->description());
                return makeKIPError(kKIPErrorConnectionInterrupted, "service unreachable");
            }
        }
        if (!canWrite()) {
            if (!socket.isValid()) return makeKIPError(kKIPErrorConnectionInterrupted, "connection interrupted");
            waitingFrames.push_back(std::move(frame));
            return std::nullopt;
        }
        write(std::move(frame));
        return std::nullopt;
    }

    void doCall(std::string operation, Dictionary arguments, ReplyHandler reply) {
        if (state == State::Invalidated) {
            deliverReply(std::move(reply), makeUnexpected(makeKIPError(kKIPErrorConnectionInvalid, invalidReason)));
            return;
        }
        std::uint64_t id = nextIdentifier++;
        auto frame = Envelope(kCall)
                         .set("id", id)
                         .set("op", std::move(operation))
                         .set("args", std::move(arguments))
                         .frame(configuration.maxMessageBytes);
        if (!frame) {
            deliverReply(std::move(reply), makeUnexpected(frame.error()));
            return;
        }
        pending[id] = std::move(reply);
        if (auto error = transmit(std::move(*frame))) {
            auto it = pending.find(id);
            if (it != pending.end()) {
                ReplyHandler handler = std::move(it->second);
                pending.erase(it);
                deliverReply(std::move(handler), makeUnexpected(*error));
            }
        }
    }

    void doSend(std::string name, Dictionary arguments, std::function<void(const Error&)> onError) {
        auto frame = Envelope(kMessage)
                         .set("op", std::move(name))
                         .set("args", std::move(arguments))
                         .frame(configuration.maxMessageBytes);
        std::optional<Error> error;
        if (!frame) {
            error = frame.error();
        } else {
            error = transmit(std::move(*frame));
        }
        if (error && onError) deliver([onError = std::move(onError), e = *error] { onError(e); });
    }

    void doSendWithData(std::string_view name, std::string_view key, const Data& data,
                        const std::function<void(const Error&)>& onError) {
        auto frame = encodeKIPDataMessage(name, key, data, configuration.maxMessageBytes);
        std::optional<Error> error;
        if (!frame) {
            error = frame.error();
        } else {
            error = transmit(std::move(*frame));
        }
        if (error && onError) deliver([onError, e = *error] { onError(e); });
    }

    void failPending(const Error& error) {
        auto calls = std::move(pending);
        pending.clear();
        for (auto& [id, reply] : calls) deliverReply(std::move(reply), makeUnexpected(error));
    }

    void closeSocket() {
        readWatch.cancel();
        writeWatch.cancel();
        handshakeTimer.cancel();
        socket.reset();
        out.clear();
        outOffset = 0;
        waitingFrames.clear();
    }

    // The socket ended (peer gone, protocol error, write failure).
    void lost() {
        State was = state;
        closeSocket();
        if (serverSide || was == State::Handshake) {
            invalidateNow(was == State::Handshake && !serverSide ? "refused by service" : "peer closed the connection");
            return;
        }
        if (was != State::Open) return;
        state = State::Interrupted;
        failPending(makeKIPError(kKIPErrorConnectionInterrupted, "connection interrupted"));
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            handler = interruptionHandler;
        }
        if (handler) deliver(handler);
    }

    void invalidateNow(const std::string& reason) {
        if (state == State::Invalidated) return;
        state = State::Invalidated;
        invalidReason = reason;
        closeSocket();
        failPending(makeKIPError(kKIPErrorConnectionInvalid, reason));
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            handler = std::move(invalidationHandler);
            invalidationHandler = nullptr;
            interruptionHandler = nullptr;
            exported.reset();  // handlers often hold the connection: break the cycle
        }
        if (auto gate = listener.lock()) {
            if (auto self = owner.lock()) gate->forget(self.get());
        }
        if (handler) deliver(handler);
    }

    void finishHandshake(bool accepted) {
        if (state != State::Deciding) return;
        if (!accepted) {
            log().info("Refused %{public}@", describe());
            invalidateNow("refused");
            return;
        }
        state = State::Open;
        if (auto frame = KIPMessageCodec::encode(Dictionary{{kKind, kAccepted}}, configuration.maxMessageBytes))
            write(std::move(*frame));
        flushWaiting();
        processIncoming();
    }

    void doResume() {
        if (resumed || state == State::Invalidated) return;
        resumed = true;
        if (serverSide) {
            processIncoming();
            return;
        }
        if (!KIPConnection::isValidServiceName(serviceName)) {
            log().error("Cannot connect: invalid service name %{public}@", serviceName);
            invalidateNow("invalid service name");
            return;
        }
        if (auto error = connectClient()) {
            log().error("Cannot connect to %{public}@: %{public}@", serviceName, error->description());
            invalidateNow("service not found");
        }
    }
};

std::shared_ptr<KIPConnection> KIPConnection::make(std::string serviceName, std::uint64_t options,
                                                   KIPConfiguration configuration) {
    auto connection = std::make_shared<KIPConnection>(Token{}, std::move(serviceName), options, false, configuration);
    connection->impl_->owner = connection;
    return connection;
}

KIPConnection::KIPConnection(Token, std::string serviceName, std::uint64_t options, bool serverSide,
                             const KIPConfiguration& configuration)
    : serviceName_(serviceName),
      serverSide_(serverSide),
      impl_(std::make_shared<Impl>(std::move(serviceName), options, serverSide, configuration)) {}

KIPConnection::~KIPConnection() {
    // Nobody can reach the connection any more; pending calls still hear of it.
    auto impl = impl_;
    impl->closeSocket();
    impl->state = State::Invalidated;
    impl->failPending(makeKIPError(kKIPErrorConnectionInvalid, "connection released"));
}

void KIPConnection::setExportedObject(std::shared_ptr<KIPExportedObject> object) {
    std::lock_guard lock(impl_->mutex);
    impl_->exported = std::move(object);
}

void KIPConnection::setInterruptionHandler(std::function<void()> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->interruptionHandler = std::move(handler);
}

void KIPConnection::setInvalidationHandler(std::function<void()> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->invalidationHandler = std::move(handler);
}

void KIPConnection::resume() {
    auto self = shared_from_this();
    impl_->owner = self;
    impl_->onLoop([self] { self->impl_->doResume(); });
}

void KIPConnection::invalidate() {
    auto self = shared_from_this();
    impl_->onLoop([self] { self->impl_->invalidateNow("connection invalidated"); });
}

void KIPConnection::call(std::string operation, Dictionary arguments, ReplyHandler reply) {
    auto self = shared_from_this();
    impl_->onLoop([self, operation = std::move(operation), arguments = std::move(arguments),
                   reply = std::move(reply)]() mutable {
        self->impl_->doCall(std::move(operation), std::move(arguments), std::move(reply));
    });
}

void KIPConnection::send(std::string message, Dictionary arguments, std::function<void(const Error&)> onError) {
    auto self = shared_from_this();
    impl_->onLoop([self, message = std::move(message), arguments = std::move(arguments),
                   onError = std::move(onError)]() mutable {
        self->impl_->doSend(std::move(message), std::move(arguments), std::move(onError));
    });
}

void KIPConnection::sendWithData(std::string_view message, std::string_view key, Data data,
                                 const std::function<void(const Error&)>& onError) {
    if (impl_->loop.isCurrentThread()) return impl_->doSendWithData(message, key, data, onError);
    auto self = shared_from_this();
    impl_->loop.post([self, message = std::string(message), key = std::string(key), data = std::move(data), onError] {
        self->impl_->doSendWithData(message, key, data, onError);
    });
}

KIPRemoteObjectProxy KIPConnection::remoteObjectProxy(std::function<void(const Error&)> errorHandler) {
    return KIPRemoteObjectProxy(shared_from_this(), std::move(errorHandler));
}

void KIPConnection::adoptAcceptedSocket(int fd, std::weak_ptr<KIPListener> listener) {
    impl_->owner = weak_from_this();
    impl_->listener = std::move(listener);
    impl_->attach(KIPSocket(fd));
}

void KIPConnection::finishHandshake(bool accepted) {
    auto self = shared_from_this();
    impl_->onLoop([self, accepted] { self->impl_->finishHandshake(accepted); });
}

bool KIPConnection::isInvalidated() const { return impl_->state == State::Invalidated; }

std::uint64_t KIPConnection::options() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->options;
}

pid_t KIPConnection::processIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer.processIdentifier;
}

uid_t KIPConnection::userIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer.userIdentifier;
}

gid_t KIPConnection::groupIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer.groupIdentifier;
}

std::string KIPConnection::executablePath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer.executablePath;
}

Dictionary KIPConnection::entitlements() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->entitlements;
}

std::optional<Value> KIPConnection::valueForEntitlement(std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    if (const Value* value = impl_->entitlements.find(name)) return *value;
    return std::nullopt;
}

bool KIPConnection::boolValueForEntitlement(std::string_view name) const {
    auto value = valueForEntitlement(name);
    return value && value->asBool() && *value->asBool();
}

std::shared_ptr<KIPConnection> KIPConnection::current() { return tCurrentConnection.lock(); }

bool KIPConnection::isValidServiceName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    for (char c : name) {
        if (c == '/' || c == '\0') return false;
    }
    return true;
}

std::string KIPConnection::socketPath(std::string_view serviceName) {
    return VornRoot::runFolder() + "/" + std::string(serviceName);
}

}  // namespace vorn
