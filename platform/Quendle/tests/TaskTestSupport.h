// Requests, results, operations and recording delegates shared by the
// session tests.
#pragma once

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDTaskOperation.h"
#include "Quendle/QNDTaskServer.h"
#include "Quendle/QNDTaskSession.h"

#include <memory>
#include <string>
#include <vector>

namespace qndtest {

class EchoRequest : public vorn::Coding {
public:
    VORN_CODABLE(EchoRequest)
    explicit EchoRequest(std::string text) : text(std::move(text)) {}
    explicit EchoRequest(vorn::KeyedUnarchiver& c) : text(c.decodeString("text").value_or("")) {}
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeString("text", text); }
    std::string text;
};

class EchoResultObject : public vorn::Coding {
public:
    VORN_CODABLE(EchoResultObject)
    explicit EchoResultObject(std::string text) : text(std::move(text)) {}
    explicit EchoResultObject(vorn::KeyedUnarchiver& c) : text(c.decodeString("text").value_or("")) {}
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeString("text", text); }
    std::string text;
};

// Fails with the error code it carries.
class FailRequest : public vorn::Coding {
public:
    VORN_CODABLE(FailRequest)
    explicit FailRequest(std::int64_t code) : code(code) {}
    explicit FailRequest(vorn::KeyedUnarchiver& c) : code(c.decodeInteger("code").value_or(0)) {}
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeInteger("code", code); }
    std::int64_t code;
};

// Known to the server, but its delegate makes nothing for it.
class UnservedRequest : public vorn::Coding {
public:
    VORN_CODABLE(UnservedRequest)
    UnservedRequest() = default;
    explicit UnservedRequest(vorn::KeyedUnarchiver&) {}
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}
};

// Not registered on the server at all.
class StrangerRequest : public vorn::Coding {
public:
    VORN_CODABLE(StrangerRequest)
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}
};

// Runs until cancelled (then 404) or told "finish" by the client; reports
// progress and a notification when it starts.
class WaitRequest : public vorn::Coding {
public:
    VORN_CODABLE(WaitRequest)
    WaitRequest() = default;
    explicit WaitRequest(vorn::KeyedUnarchiver&) {}
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}
};

class ServedOperation : public QNDTaskOperation {
public:
    using QNDTaskOperation::QNDTaskOperation;
    void cancel() override {
        QNDTaskOperation::cancel();
        if (isExecuting()) endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    }
    void processNotification(const std::string& name, const vorn::Dictionary& info) override {
        if (name == "finish") endOperationWithResultObject(std::make_shared<EchoResultObject>(info.string("text").value_or("")));
    }

protected:
    bool isAsynchronous() const override { return true; }
    void main() override {
        if (auto echo = requestAs<EchoRequest>()) return endOperationWithResultObject(std::make_shared<EchoResultObject>(echo->text));
        if (auto fail = requestAs<FailRequest>()) return endOperationWithError(vorn::Error("Test", fail->code));
        setTotalUnitCount(10);
        setCompletedUnitCount(3);
        postNotification("started", {{"n", 1}});
    }
};

inline vorn::CodingClasses serverClasses() {
    vorn::CodingClasses c;
    c.add<EchoRequest>().add<FailRequest>().add<UnservedRequest>().add<WaitRequest>();
    return c;
}

inline vorn::CodingClasses resultClasses() {
    vorn::CodingClasses c;
    c.add<EchoResultObject>();
    return c;
}

struct RecordingServerDelegate : QNDTaskServerDelegate {
    std::vector<std::string> events;
    std::vector<std::shared_ptr<QNDTaskOperation>> operations;
    QNDOperationQueue queue{"server"};
    bool refuse = false;
    bool disconnectOnInterrupt = true;

    bool shouldConnectWithTransport(QNDTaskServer&, QNDTaskSession& s, const std::shared_ptr<QNDTransport>& t) override {
        events.push_back(t == s.transport() ? "shouldConnect" : "shouldReconnect");
        return !refuse;
    }
    void clientSessionDidConnect(QNDTaskServer&, QNDTaskSession&) override { events.push_back("didConnect"); }
    void clientSessionDidDisconnect(QNDTaskServer&, QNDTaskSession&) override { events.push_back("didDisconnect"); }
    void clientSessionDidInterrupt(QNDTaskServer&, QNDTaskSession& s, const vorn::Error& e) override {
        events.push_back("didInterrupt " + std::to_string(e.code));
        if (e.is(QNDErrorDomain, QNDErrorCodeInterrupted)) s.invalidateWithError(std::nullopt);
        else if (disconnectOnInterrupt) s.disconnect();
    }
    void clientSessionDidInvalidate(QNDTaskServer&, QNDTaskSession&) override { events.push_back("didInvalidate"); }
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&,
                                                          const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>& error) override {
        events.push_back("operationForRequest " + request->className());
        if (std::dynamic_pointer_cast<UnservedRequest>(request)) return nullptr;
        if (auto echo = std::dynamic_pointer_cast<EchoRequest>(request); echo && echo->text.empty()) {
            error = QNDInvalidParameterError("request.text");
            return nullptr;
        }
        auto op = std::make_shared<ServedOperation>(request);
        operations.push_back(op);
        return op;
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& op) override {
        events.push_back("enqueue");
        queue.addOperation(op);
    }
};

struct RecordingClientDelegate : QNDClientSessionDelegate {
    std::vector<std::string> events;
    std::vector<std::pair<std::string, vorn::Dictionary>> notifications;
    void clientSessionDidConnect(QNDClientSession&) override { events.push_back("connected"); }
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name,
                                             const vorn::Dictionary& info) override {
        notifications.emplace_back(name, info);
    }
    void clientSessionDidInterrupt(QNDClientSession&, const vorn::Error& e) override {
        events.push_back("interrupted " + std::to_string(e.code));
    }
    void clientSessionDidInvalidate(QNDClientSession&, const vorn::Error& e) override {
        events.push_back("invalidated " + std::to_string(e.code));
    }
};

}  // namespace qndtest
