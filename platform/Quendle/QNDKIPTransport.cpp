#include "Quendle/QNDKIPTransport.h"

#include "KIP/KIPError.h"
#include "KIP/KIPExportedObject.h"
#include "Quendle/QNDError.h"

namespace {
constexpr const char* kMessageName = "QNDMessage";
constexpr const char* kMessageKey = "m";
// Room for the KIP envelope around a task message.
constexpr std::size_t kEnvelopeBytes = 1024;
}  // namespace

QNDKIPTransport::QNDKIPTransport(std::shared_ptr<vorn::KIPConnection> connection) : connection_(std::move(connection)) {
    setMaximumMessageSize(vorn::kKIPDefaultMaxMessageBytes - kEnvelopeBytes);
}

QNDKIPTransport::~QNDKIPTransport() {
    if (!closed_ && connection_) {
        connection_->setInterruptionHandler({});
        connection_->setInvalidationHandler({});
        connection_->invalidate();
    }
}

std::shared_ptr<QNDKIPTransport> QNDKIPTransport::connectToService(const std::string& serviceName, std::uint64_t options) {
    return std::make_shared<QNDKIPTransport>(vorn::KIPConnection::make(serviceName, options));
}

void QNDKIPTransport::open() {
    if (open_ || closed_ || !connection_) return;
    open_ = true;
    std::weak_ptr<QNDTransport> weak = shared_from_this();
    auto exported = vorn::KIPExportedObject::make();
    // The task message is copied once, out of the connection's buffer.
    exported->handleMessageInPlace(kMessageName, [weak](const std::optional<vorn::BinaryPropertyListView::Object>& arguments) {
        auto self = std::static_pointer_cast<QNDKIPTransport>(weak.lock());
        if (!self || !self->isOpen()) return;
        auto field = arguments ? arguments->find(kMessageKey) : std::nullopt;
        auto message = field ? field->data() : std::nullopt;
        if (!message) {
            return self->closeWithError(QNDErrorWithCodeAndUserInfo(
                QNDErrorCodeMessageInvalid, {{vorn::kLocalizedDescriptionKey, "KIP message without a task message"}}));
        }
        self->notifyMessage(vorn::Data(message->begin(), message->end()));
    });
    auto ended = [weak](std::int64_t kipCode) {
        return [weak, kipCode] {
            auto self = std::static_pointer_cast<QNDKIPTransport>(weak.lock());
            if (!self || self->closed_) return;
            vorn::Error lost = QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost);
            lost.userInfo.set(vorn::kUnderlyingErrorKey, vorn::Error(vorn::kKIPErrorDomain, kipCode).toDictionary());
            self->closeWithError(lost);
        };
    };
    connection_->setExportedObject(exported);
    connection_->setInterruptionHandler(ended(vorn::kKIPErrorConnectionInterrupted));
    connection_->setInvalidationHandler(ended(vorn::kKIPErrorConnectionInvalid));
    connection_->resume();
    vorn::RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<QNDKIPTransport>(weak.lock());
        if (self && self->isOpen()) self->notifyOpen();
    });
}

bool QNDKIPTransport::sendMessage(vorn::Data message) {
    if (closed_ || !connection_ || message.size() > maximumMessageSize()) return false;
    if (!sendFailed_) {
        std::weak_ptr<QNDTransport> weak = shared_from_this();
        sendFailed_ = [weak](const vorn::Error& error) {
            auto self = std::static_pointer_cast<QNDKIPTransport>(weak.lock());
            if (!self || self->closed_) return;
            vorn::Error lost = QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost);
            lost.userInfo.set(vorn::kUnderlyingErrorKey, error.toDictionary());
            self->closeWithError(lost);
        };
    }
    // Written straight into the KIP frame: the bytes of a message {"m": message}.
    connection_->sendWithData(kMessageName, kMessageKey, std::move(message), sendFailed_);
    return true;
}

void QNDKIPTransport::invalidate() {
    if (closed_) return;
    closed_ = true;
    if (!connection_) return;
    connection_->setInterruptionHandler({});
    connection_->setInvalidationHandler({});
    connection_->invalidate();
}

void QNDKIPTransport::closeWithError(const vorn::Error& error) {
    if (closed_) return;
    auto self = shared_from_this();
    invalidate();
    notifyClose(error);
}

std::string QNDKIPTransport::description() const {
    return "<QNDKIPTransport " + (connection_ ? connection_->serviceName() : std::string("-")) + " peer pid " +
           std::to_string(connection_ ? connection_->processIdentifier() : -1) + ">";
}
