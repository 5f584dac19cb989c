// A request on its way to a task server, as the client sees it: it runs by
// sending the request and ends with the server's result object or error. It
// mirrors the server operation's unit counts, and re-posts the server
// operation's notifications as its own (to its notification delegate);
// sendNotification() goes the other way, to the running server operation (one
// sent before the request itself left goes right after it, in order).
//
// cancel() asks the server to cancel; the operation then ends with whatever the
// server's operation ends with (normally Quendle error 404). Made by
// QNDClientSession::operationForRequest. Main thread only.
#pragma once

#include "Quendle/QNDMessageBuffer.h"
#include "Quendle/QNDTaskOperation.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QNDClientSession;

class QNDClientRequestOperation : public QNDTaskOperation {
public:
    QNDClientRequestOperation(std::shared_ptr<vorn::Coding> request, std::weak_ptr<QNDClientSession> session);

    void cancel() override;
    void sendNotification(const std::string& name, const vorn::Dictionary& userInfo = {});
    std::int64_t requestIdentifier() const { return identifier_; }
    // The result as it came (a keyed archive), also when its class was not one
    // the session decodes: tools print results of any class from it.
    const std::optional<vorn::Data>& resultArchive() const;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    friend class QNDClientSession;
    std::weak_ptr<QNDClientSession> session_;
    std::int64_t identifier_ = 0;  // given when sent
    std::vector<std::pair<std::string, vorn::Dictionary>> unsentNotifications_;  // before the request left
    // The message the result came in, kept whole; the archive lies in it.
    QNDMessageBuffer resultMessage_;
    std::optional<std::span<const std::uint8_t>> resultPayload_;
    mutable std::optional<vorn::Data> resultArchive_;  // copied out when asked for
};
