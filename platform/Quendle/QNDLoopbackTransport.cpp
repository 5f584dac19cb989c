#include "Quendle/QNDLoopbackTransport.h"

#include "Foundation/RunLoop.h"
#include "Quendle/QNDError.h"

#include <atomic>

namespace {
std::atomic<int> nextNumber{1};
}

QNDLoopbackTransport::QNDLoopbackTransport() : number_(nextNumber++) {}

std::pair<std::shared_ptr<QNDLoopbackTransport>, std::shared_ptr<QNDLoopbackTransport>> QNDLoopbackTransport::makePair() {
    auto a = std::make_shared<QNDLoopbackTransport>();
    auto b = std::make_shared<QNDLoopbackTransport>();
    a->peer_ = b;
    b->peer_ = a;
    return {a, b};
}

void QNDLoopbackTransport::open() {
    if (open_ || closed_) return;
    open_ = true;
    vorn::RunLoop::main().post([weak = std::weak_ptr<QNDTransport>(shared_from_this())] {
        auto self = std::static_pointer_cast<QNDLoopbackTransport>(weak.lock());
        if (!self || !self->isOpen()) return;
        self->notifyOpen();
        auto pending = std::move(self->pending_);
        self->pending_.clear();
        for (auto& m : pending) {
            if (!self->isOpen()) return;
            self->receive(std::move(m));
        }
        if (self->peerGone_) self->peerClosed();
    });
}

bool QNDLoopbackTransport::sendMessage(vorn::Data message) {
    if (closed_ || message.size() > maximumMessageSize()) return false;
    vorn::RunLoop::main().post([peer = peer_, message = std::move(message)]() mutable {
        if (auto p = peer.lock()) p->receive(std::move(message));
    });
    return true;
}

void QNDLoopbackTransport::receive(vorn::Data message) {
    if (closed_) return;
    if (!open_ || !pending_.empty()) {
        pending_.push_back(std::move(message));
        return;
    }
    if (message.size() > maximumMessageSize()) {
        closed_ = true;
        if (auto p = peer_.lock()) vorn::RunLoop::main().post([p] { p->peerClosed(); });
        notifyClose(QNDErrorWithCodeAndUserInfo(QNDErrorCodeMessageInvalid, {{vorn::kLocalizedDescriptionKey, "message too large"}}));
        return;
    }
    notifyMessage(std::move(message));
}

void QNDLoopbackTransport::invalidate() {
    if (closed_) return;
    closed_ = true;
    // Behind every message already sent, like a socket's end of stream.
    vorn::RunLoop::main().post([peer = peer_] {
        if (auto p = peer.lock()) p->peerClosed();
    });
}

void QNDLoopbackTransport::peerClosed() {
    if (closed_) return;
    if (!open_ || !pending_.empty()) {
        peerGone_ = true;
        return;
    }
    closed_ = true;
    notifyClose(QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost));
}

std::string QNDLoopbackTransport::description() const { return "<QNDLoopbackTransport #" + std::to_string(number_) + ">"; }

void QNDLoopbackTransport::sever() {
    auto peer = peer_.lock();
    vorn::RunLoop::main().post([self = std::static_pointer_cast<QNDLoopbackTransport>(shared_from_this())] { self->peerClosed(); });
    if (peer) vorn::RunLoop::main().post([peer] { peer->peerClosed(); });
}
