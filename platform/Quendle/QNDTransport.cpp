#include "Quendle/QNDTransport.h"

QNDTransport::~QNDTransport() = default;

bool QNDTransport::sendMessagePieces(QNDMessagePieces message) { return sendMessage(std::move(message).joined()); }

void QNDTransport::notifyOpen() {
    if (auto d = delegate()) d->transportDidOpen(*this);
}

void QNDTransport::notifyMessage(QNDMessageBuffer message) {
    if (auto d = delegate()) d->transportDidReceiveMessage(*this, std::move(message));
}

void QNDTransport::notifyClose(const vorn::Error& error) {
    if (auto d = delegate()) d->transportDidClose(*this, error);
}
