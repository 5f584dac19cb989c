#include "Foundation/SignalSource.h"
#include "InstructorTool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "OrvelleKit/OVKBeacon.h"
#include "OrvelleKit/OVKClassSessionAnnouncer.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKInviteToCourseRequest.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDMessage.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

namespace instructor {

namespace {

constexpr const char* kDefaultsDomain = "com.quorvin.orvelle-instructor";
constexpr const char* kIdentitiesKey = "IdentityPersistentIDs";
constexpr const char* kAccessGroup = "com.quorvin.orvelle.instructor";

vorn::Error usageError(const std::string& message) {
    return vorn::Error("orvelle-instructor", 1, {{vorn::kLocalizedDescriptionKey, message}});
}

std::optional<std::uint16_t> parsePort(const std::string& text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return std::uint16_t(value);
}

// Passes every message through and keeps the archive of the last result, so
// results of any class can be printed, not only of classes this tool knows.
class TapTransport : public QNDTransport, public QNDTransportDelegate {
public:
    explicit TapTransport(std::shared_ptr<QNDTransport> inner) : inner_(std::move(inner)) {}
    void attach() { inner_->setDelegate(std::static_pointer_cast<TapTransport>(shared_from_this())); }

    void open() override { inner_->open(); }
    bool sendMessage(vorn::Data message) override { return inner_->sendMessage(std::move(message)); }
    bool sendMessagePieces(QNDMessagePieces message) override { return inner_->sendMessagePieces(std::move(message)); }
    void invalidate() override { inner_->invalidate(); }
    bool isOpen() const override { return inner_->isOpen(); }
    std::string description() const override { return inner_->description(); }

    void transportDidOpen(QNDTransport&) override { notifyOpen(); }
    void transportDidReceiveMessage(QNDTransport&, QNDMessageBuffer message) override {
        if (auto decoded = QNDMessage::decode(message); decoded && decoded->type == QNDMessage::Type::Result)
            results_[decoded->identifier] = decoded->payload;
        notifyMessage(std::move(message));
    }
    void transportDidClose(QNDTransport&, const vorn::Error& error) override { notifyClose(error); }

    std::optional<vorn::Data> takeLatestResult() {
        if (results_.empty()) return std::nullopt;
        auto last = std::prev(results_.end());
        auto payload = last->second;
        results_.clear();
        return payload;
    }
    std::shared_ptr<QNDRemoteTransport> remote() const { return std::dynamic_pointer_cast<QNDRemoteTransport>(inner_); }

private:
    std::shared_ptr<QNDTransport> inner_;
    std::map<std::int64_t, std::optional<vorn::Data>> results_;
};

vorn::Expected<std::shared_ptr<OVKIdentity>> loadOrMakeIdentity(const std::string& name, bool& made) {
    made = false;
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    if (!keychain) return vorn::makeUnexpected(*OVKKeychainProvider::sharedProvider().lastError());
    auto defaults = vorn::UserDefaults::makeForSystem(kDefaultsDomain);
    if (!defaults) return vorn::makeUnexpected(defaults.error());
    vorn::Dictionary references = (*defaults)->dictionaryForKey(kIdentitiesKey).value_or(vorn::Dictionary());
    if (auto reference = references.data(name)) {
        if (auto identity = keychain->identityWithPersistentID(*reference)) return identity;
    }
    auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration(name));
    if (!identity) return identity;
    auto reference = keychain->addIdentity(**identity, kAccessGroup);
    if (!reference) return vorn::makeUnexpected(reference.error());
    references.set(name, *reference);
    if (auto stored = (*defaults)->setObject(vorn::Value(references), kIdentitiesKey); !stored)
        return vorn::makeUnexpected(stored.error());
    made = true;
    return identity;
}

class Instructor : public QNDClientSessionDelegate, public std::enable_shared_from_this<Instructor> {
public:
    Instructor(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    int start() {
        bool made = false;
        auto identity = loadOrMakeIdentity(options_.name, made);
        if (!identity) return fatal("identity", identity.error());
        identity_ = *identity;
        print({{"event", made ? "identityCreated" : "identityLoaded"},
               {"commonName", options_.name},
               {"fingerprint", identity_->certificate()->fingerprint()}});
        if (!options_.exportCertificate.empty()) {
            auto pem = identity_->certificate()->pemRepresentation();
            auto written = vorn::writeFileAtomically(options_.exportCertificate,
                                                     std::span(reinterpret_cast<const std::uint8_t*>(pem.data()), pem.size()));
            if (!written) return fatal("exportCertificate", written.error());
        }
        for (const auto& file : options_.studentCertificateFiles) {
            auto bytes = vorn::readFile(file, 1u << 20);
            auto certificate = bytes ? OVKCertificate::makeWithPEM(std::string(bytes->begin(), bytes->end())) : nullptr;
            if (!certificate) return fatal("studentCertificate", usageError("not a PEM certificate: " + file));
            trustedStudents_.push_back(certificate->fingerprint());
        }

        if (!options_.qmxAccount.empty()) {
            auto exchange = startCertificateExchange(
                options_, identity_,
                [weak = weak_from_this()](const OVKCertificate& student) {
                    auto self = weak.lock();
                    if (self && std::find(self->trustedStudents_.begin(), self->trustedStudents_.end(), student.fingerprint()) ==
                                    self->trustedStudents_.end())
                        self->trustedStudents_.push_back(student.fingerprint());
                },
                [this](const nlohmann::json& line) { print(line); });
            if (!exchange) return fatal("qmxAccount", exchange.error());
            exchange_ = *exchange;
        }

        auto listener = QNDSocketListener::listenOnTCP(options_.listenAddress, options_.listenPort);
        if (!listener) return fatal("listen", listener.error());
        listener_ = std::move(*listener);
        listener_->setAcceptHandler([weak = weak_from_this()](int fd) {
            if (auto self = weak.lock()) self->accept(fd);
            else ::close(fd);
        });
        print({{"event", "listening"}, {"address", options_.listenAddress}, {"port", listener_->port()}});

        inviting_ = options_.invite;
        if (auto failed = announce()) return *failed;

        waitTimer_ = vorn::RunLoop::main().after(options_.wait, [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || self->connectedOnce_) return;
            self->print({{"event", "timeout"}, {"message", "no student joined"}});
            self->finish(3);
        });
        installSignals();
        vorn::RunLoop::main().run();
        return status_;
    }

    void clientSessionDidConnect(QNDClientSession& session) override {
        if (inviteClient_ && &session == inviteClient_.get()) return invitationDidConnect();
        if (connectedOnce_) return;
        connectedOnce_ = true;
        waitTimer_.cancel();
        auto remote = tap_ ? tap_->remote() : nullptr;
        std::string fingerprint = remote && remote->peerCertificate() ? remote->peerCertificate()->fingerprint : "";
        print({{"event", "connected"}, {"student", fingerprint}});
        sendNext();
    }
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name, const vorn::Dictionary& userInfo) override {
        print({{"event", "notification"}, {"name", name}, {"userInfo", jsonFromValue(vorn::Value(userInfo))}});
    }
    void clientSessionDidInterrupt(QNDClientSession& session, const vorn::Error& error) override {
        if (inviteClient_ && &session == inviteClient_.get()) {
            if (inviting_) print({{"event", "invitationInterrupted"}, {"error", jsonFromError(error)}});
            return;
        }
        if (!connectedOnce_) {
            // The student refused us in the handshake (or the channel broke first): wait for another try.
            print({{"event", "connectionFailed"}, {"error", jsonFromError(error)}});
            vorn::RunLoop::main().post([weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    self->client_.reset();
                    self->tap_.reset();
                }
            });
            return;
        }
        print({{"event", "interrupted"}, {"error", jsonFromError(error)}});
        if (!options_.stay) finish(4);
    }
    void clientSessionDidInvalidate(QNDClientSession& session, const vorn::Error& error) override {
        if (finishing_) return;
        if (inviteClient_ && &session == inviteClient_.get()) {
            if (inviting_) {
                print({{"event", "invalidated"}, {"error", jsonFromError(error)}});
                finish(4);
            }
            return;
        }
        print({{"event", "invalidated"}, {"error", jsonFromError(error)}});
        finish(options_.stay ? 0 : 4);
    }

private:
    int fatal(const char* step, const vorn::Error& error) {
        print({{"event", "fatal"}, {"step", step}, {"error", jsonFromError(error)}});
        return 2;
    }

    void print(const nlohmann::json& line) {
        out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    }

    // The instructor it reports is the one its certificate names.
    std::shared_ptr<QNDClientSession> makeClientSession() const {
        return QNDClientSession::make({
            {OVKTaskClientInstructorIdentifierUserInfoKey, options_.name},
            {OVKTaskClientInstructorPlatformUserInfoKey, 1},
            {OVKTaskClientInstructorOSVersionUserInfoKey, "1.0"},
            {OVKTaskClientInstructorOrvelleAppVersionUserInfoKey, "orvelle-instructor 1.0"},
        });
    }

    // Beacons for the current phase: the invitation, then the class session.
    std::optional<int> announce() {
        if (announcer_) announcer_->stop();
        auto beacon = inviting_ ? OVKBeacon::invitation(listener_->port()) : OVKBeacon::classSession(*options_.course, listener_->port());
        announcer_ = std::make_unique<OVKClassSessionAnnouncer>(beacon, options_.beacon);
        if (auto started = announcer_->start(); !started) return fatal("announce", started.error());
        print({{"event", inviting_ ? "announcingInvitation" : "announcing"},
               {"course", options_.course->stringValue()},
               {"destination", options_.beacon.address + ":" + std::to_string(options_.beacon.port)}});
        return std::nullopt;
    }

    // Invitation sessions: any student may come (the PIN decides), and the certificate it
    // shows is the one the class session trusts afterwards.
    void acceptInvitation(int fd) {
        QNDRemoteTransport::Configuration tls;
        tls.certificatePEM = identity_->certificate()->pemRepresentation();
        tls.privateKeyPEM = identity_->privateKeyPEM();
        tls.trust = [](const QNDRemoteTransport::Certificate&) { return true; };
        auto transport = QNDRemoteTransport::makeServer(fd, tls);
        if (!transport) {
            print({{"event", "error"}, {"error", jsonFromError(transport.error())}});
            return;
        }
        inviteTransport_ = *transport;
        inviteClient_ = makeClientSession();
        inviteClient_->setDelegate(weak_from_this());
        inviteClient_->connect(inviteTransport_);
    }

    void invitationDidConnect() {
        if (invitation_) return;
        waitTimer_.cancel();
        auto peer = inviteTransport_ ? inviteTransport_->peerCertificate() : std::nullopt;
        invitedStudent_ = peer ? peer->fingerprint : "";
        print({{"event", "invitationConnected"}, {"student", invitedStudent_}});
        auto invitation = std::make_shared<OVKCourseInvitation>();
        invitation->setCourseIdentifier(*options_.course);
        invitation->setCourseName(options_.courseName);
        invitation->setInstructorName(options_.name);
        invitation->setAnchorCertificateDatas({identity_->certificate()->dataRepresentation()});
        auto request = std::make_shared<OVKInviteToCourseRequest>();
        request->setInvitation(invitation);
        invitation_ = inviteClient_->enqueuedOperationForRequest(request);
        invitation_->setNotificationDelegate(std::weak_ptr<QNDTaskOperationNotificationDelegate>(
            std::shared_ptr<QNDTaskOperationNotificationDelegate>(shared_from_this(), &relay_)));
        invitation_->addTarget(weak_from_this(), [weak = weak_from_this()](QNDOperation& op) {
            auto self = weak.lock();
            if (!self || !self->inviting_) return;
            auto error = op.error();
            self->print({{"event", "invitationEnded"}, {"error", error ? jsonFromError(*error) : nlohmann::json(nullptr)}});
        }, QNDOperationEventFinished);
        if (options_.onInvitation) {
            auto other = inviteClient_->enqueuedOperationForRequest(options_.onInvitation);
            other->addTarget(weak_from_this(), [weak = weak_from_this(), name = options_.onInvitation->className()](QNDOperation& op) {
                auto self = weak.lock();
                if (!self) return;
                auto error = op.error();
                self->print({{"event", error ? "invitationRequestRefused" : "invitationRequestAnswered"},
                             {"request", name},
                             {"error", error ? jsonFromError(*error) : nlohmann::json(nullptr)}});
            }, QNDOperationEventFinished);
        }
        if (options_.forceSuccess) {
            print({{"event", "verdict"}, {"verdict", "success"}, {"forced", true}});
            invitation_->sendNotification(OVKInviteToCourseDidSucceedNotificationName);
        }
    }

    struct Relay : QNDTaskOperationNotificationDelegate {
        explicit Relay(Instructor* o) : owner(o) {}
        Instructor* owner;
        void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary& userInfo) override {
            owner->invitationNotification(name, userInfo);
        }
    };

    void invitationNotification(const std::string& name, const vorn::Dictionary& userInfo) {
        if (name != OVKInviteToCourseDidAcceptNotificationName || !inviting_) {
            print({{"event", "invitationNotification"}, {"name", name}});
            return;
        }
        auto pin = userInfo.string(OVKInviteToCoursePinUserInfoKey);
        const vorn::Dictionary* student = userInfo.dictionary(OVKInviteToCourseStudentInformationUserInfoKey);
        // The student's name, never the PIN.
        print({{"event", "acceptance"},
               {"studentName", student ? student->string(kOVKEDUUserNameKey).value_or("") : std::string()},
               {"studentIdentifier", student ? student->string(kOVKEDUUserIdentifierKey).value_or("") : std::string()}});
        if (!pin || !pinsMatch(options_.pin, *pin)) {
            print({{"event", "verdict"}, {"verdict", "invalidPin"}});
            invitation_->sendNotification(OVKInviteToCourseDidFailNotificationName,
                                          {{OVKInviteToCourseReasonUserInfoKey, std::int64_t(OVKInviteToCourseFailureReasonInvalidPin)}});
            return;
        }
        if (options_.deny) {
            print({{"event", "verdict"}, {"verdict", "enrollmentDenied"}});
            invitation_->sendNotification(OVKInviteToCourseDidFailNotificationName,
                                          {{OVKInviteToCourseReasonUserInfoKey, std::int64_t(OVKInviteToCourseFailureReasonEnrollmentDenied)}});
            return;
        }
        print({{"event", "verdict"}, {"verdict", "success"}});
        invitation_->sendNotification(OVKInviteToCourseDidSucceedNotificationName);
        // Now the class session, for the student whose certificate the invitation saw.
        inviting_ = false;
        if (!invitedStudent_.empty()) trustedStudents_.push_back(invitedStudent_);
        waitTimer_ = vorn::RunLoop::main().after(options_.wait, [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || self->connectedOnce_) return;
            self->print({{"event", "timeout"}, {"message", "no student joined"}});
            self->finish(3);
        });
        if (auto failed = announce()) finish(*failed);
    }

    void accept(int fd) {
        if (inviting_ && !inviteClient_) return acceptInvitation(fd);
        if (inviting_ || client_) {  // one student per run
            ::close(fd);
            return;
        }
        QNDRemoteTransport::Configuration tls;
        tls.certificatePEM = identity_->certificate()->pemRepresentation();
        tls.privateKeyPEM = identity_->privateKeyPEM();
        tls.trust = [weak = weak_from_this()](const QNDRemoteTransport::Certificate& peer) {
            auto self = weak.lock();
            if (!self) return false;
            bool trusted = self->options_.acceptAnyStudent ||
                           std::find(self->trustedStudents_.begin(), self->trustedStudents_.end(), peer.fingerprint) !=
                               self->trustedStudents_.end();
            if (!trusted) self->print({{"event", "refusedStudent"}, {"student", peer.fingerprint}});
            return trusted;
        };
        auto transport = QNDRemoteTransport::makeServer(fd, tls);
        if (!transport) {
            print({{"event", "error"}, {"error", jsonFromError(transport.error())}});
            return;
        }
        tap_ = std::make_shared<TapTransport>(*transport);
        tap_->attach();
        client_ = makeClientSession();
        client_->setDelegate(weak_from_this());
        client_->connect(tap_);
    }

    // Screen observation: screenshot requests one after another on the session,
    // each frame printed with its size, then the measured rate.
    void observeNext() {
        using Clock = std::chrono::steady_clock;
        if (!observing_) {
            observing_ = true;
            observeStart_ = Clock::now();
        }
        double elapsed = std::chrono::duration<double>(Clock::now() - observeStart_).count();
        if (elapsed >= options_.observeSeconds) {
            print({{"event", "observation"}, {"frames", frames_}, {"seconds", elapsed},
                   {"rate", elapsed > 0 ? double(frames_) / elapsed : 0.0}, {"maxWidth", options_.observeWidth},
                   {"maxHeight", options_.observeHeight}});
            observed_ = true;
            return sendNext();
        }
        auto request = parseRequestLine("RKMFetchScreenshotRequest {\"maxWidth\": " + std::to_string(options_.observeWidth) +
                                        ", \"maxHeight\": " + std::to_string(options_.observeHeight) + ", \"usesPixels\": true}");
        auto sent = Clock::now();
        auto operation = client_->enqueuedOperationForRequest(*request);
        operation->addTarget(weak_from_this(), [weak = weak_from_this(), sent](QNDOperation& op) {
            auto self = weak.lock();
            if (!self) return;
            auto payload = self->tap_ ? self->tap_->takeLatestResult() : std::nullopt;
            if (auto error = op.error(); error && !payload) {
                self->print({{"event", "frameError"}, {"error", jsonFromError(*error)}});
            } else {
                ++self->frames_;
                nlohmann::json line{{"event", "frame"}, {"index", self->frames_}, {"milliseconds",
                                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count()}};
                // The PNG travels inside the archive as it is: its header names the size.
                static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G'};
                if (payload) {
                    auto at = std::search(payload->begin(), payload->end(), std::begin(signature), std::end(signature));
                    if (payload->end() - at > 24) {
                        auto be32 = [&](std::ptrdiff_t o) { return std::uint32_t(at[o]) << 24 | std::uint32_t(at[o + 1]) << 16 | std::uint32_t(at[o + 2]) << 8 | at[o + 3]; };
                        line["width"] = be32(16);
                        line["height"] = be32(20);
                    }
                    line["bytes"] = payload->size();
                }
                self->print(line);
            }
            double gap = self->options_.observeRate > 0 ? 1.0 / self->options_.observeRate : 0.0;
            double spent = std::chrono::duration<double>(Clock::now() - sent).count();
            vorn::RunLoop::main().after(std::max(0.0, gap - spent), [weak] {
                if (auto again = weak.lock()) again->observeNext();
            });
        }, QNDOperationEventFinished);
    }

    void sendNext() {
        if (next_ >= options_.requests.size()) {
            // Async requests still on their way (a cancel's answer) end before the session does.
            draining_ = !running_.empty();
            if (draining_) return;
            if (options_.observeSeconds > 0 && !observed_) return observeNext();
            print({{"event", "done"}, {"requests", options_.requests.size()}});
            if (!options_.stay) finish(0);
            return;
        }
        std::size_t index = next_++;
        const Step step = index < options_.steps.size() ? options_.steps[index] : Step{};
        switch (step.kind) {
        case Step::Kind::Sleep:
            vorn::RunLoop::main().after(step.seconds, [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->sendNext();
            });
            return;
        case Step::Kind::Cancel: {
            auto it = running_.find(step.target);
            print({{"event", "cancel"}, {"index", index}, {"target", step.target}, {"running", it != running_.end()}});
            if (it != running_.end()) it->second->cancel();
            return sendNext();
        }
        case Step::Kind::Request:
        case Step::Kind::Async: break;
        }
        bool async = step.kind == Step::Kind::Async;
        const auto& request = options_.requests[index];
        auto operation = client_->enqueuedOperationForRequest(request);
        if (async) running_[index] = operation;
        operation->addTarget(weak_from_this(), [weak = weak_from_this(), index, async](QNDOperation& op) {
            if (auto self = weak.lock()) self->requestDidFinish(index, op, !async);
        }, QNDOperationEventFinished);
        if (async) sendNext();
    }

    void requestDidFinish(std::size_t index, QNDOperation& operation, bool sendNextRequest = true) {
        running_.erase(index);
        const std::string name = options_.requests[index]->className();
        auto payload = tap_ ? tap_->takeLatestResult() : std::nullopt;
        auto error = operation.error();
        // This tool decodes results as archives, not as classes it knows: the
        // session refuses the class (error 6), the archive itself is printed.
        bool refusedClass = error && error->is(QNDErrorDomain, QNDErrorCodeMessageInvalid) &&
                            error->userInfo.contains(vorn::kCoderClassNameErrorKey);
        if (error && !(refusedClass && payload)) {
            print({{"event", "error"}, {"request", name}, {"index", index}, {"error", jsonFromError(*error)}});
        } else if (payload) {
            auto json = jsonFromArchive(*payload);
            if (json) print({{"event", "result"}, {"request", name}, {"index", index}, {"result", *json}});
            else print({{"event", "error"}, {"request", name}, {"index", index}, {"error", jsonFromError(json.error())}});
        } else {
            print({{"event", "result"}, {"request", name}, {"index", index}, {"result", nullptr}});
        }
        if (sendNextRequest || (draining_ && running_.empty())) sendNext();
    }

    void installSignals() {
        auto source = vorn::SignalSource::make({SIGINT, SIGTERM}, [weak = weak_from_this()](int) {
            auto self = weak.lock();
            if (!self) return;
            self->print({{"event", "stopped"}});
            self->finish(0);
        });
        if (source) signals_ = std::move(*source);
    }

    void finish(int status) {
        if (finishing_) return;
        finishing_ = true;
        status_ = status;
        waitTimer_.cancel();
        if (announcer_) announcer_->stop();
        if (client_) client_->invalidate();
        if (inviteClient_) inviteClient_->invalidate();
        signals_.reset();
        // One more turn lets the goodbye reach the student before the loop ends.
        vorn::RunLoop::main().after(0.2, [] { vorn::RunLoop::main().stop(); });
    }

    const Options& options_;
    std::ostream& out_;
    std::shared_ptr<OVKIdentity> identity_;
    std::vector<std::string> trustedStudents_;
    std::unique_ptr<QNDSocketListener> listener_;
    std::unique_ptr<OVKClassSessionAnnouncer> announcer_;
    std::shared_ptr<CertificateExchange> exchange_;
    std::shared_ptr<TapTransport> tap_;
    std::shared_ptr<QNDClientSession> client_;
    bool inviting_ = false;
    std::shared_ptr<QNDRemoteTransport> inviteTransport_;
    std::shared_ptr<QNDClientSession> inviteClient_;
    std::shared_ptr<QNDClientRequestOperation> invitation_;
    std::string invitedStudent_;
    Relay relay_{this};
    vorn::TimerHandle waitTimer_;
    std::unique_ptr<vorn::SignalSource> signals_;
    std::size_t next_ = 0;
    std::map<std::size_t, std::shared_ptr<QNDClientRequestOperation>> running_;  // async steps not ended yet
    bool draining_ = false;
    bool observing_ = false;
    bool observed_ = false;
    std::chrono::steady_clock::time_point observeStart_;
    std::int64_t frames_ = 0;
    bool connectedOnce_ = false;
    bool finishing_ = false;
    int status_ = 0;
};

}  // namespace

bool pinsMatch(const std::string& expected, const std::string& given) {
    // Every byte of the longer one is read, whatever matches.
    std::size_t length = std::max(expected.size(), given.size());
    unsigned char difference = expected.size() == given.size() ? 0 : 1;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char a = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        unsigned char b = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(a ^ b);
    }
    return difference == 0;
}

const char* usage() {
    return "Usage: orvelle-instructor --course GROUP (--accept-any-student | --student-certificate FILE... |\n"
           "                          --qmx-account A)\n"
           "                          [options] [REQUEST...]\n"
           "\n"
           "Plays the teacher of a class session: announces the course with beacons, lets the\n"
           "student's daemon join over TLS, sends the requests one after another and prints each\n"
           "result, error and notification as one JSON line.\n"
           "\n"
           "A REQUEST is a class name and optional JSON fields, e.g.\n"
           "  'OVKFetchConfigurationTypeRequest'\n"
           "  'RKMOpenURLRequest {\"url\": \"https://example.org/\"}'\n"
           "Field values: {\"$class\": \"Name\", ...} a nested object, {\"$data\": \"<base64>\"} data,\n"
           "{\"$date\": <seconds since 2001-01-01>} a date.\n"
           "\n"
           "Options:\n"
           "  --course GROUP              the course identifier, <organization UUID>:<4 hex digits>\n"
           "  --name NAME                 the instructor's common name (default Instructor); its identity\n"
           "                              is made once and kept in the keychain under the root\n"
           "  --root DIR                  the root folder (default $VORN_ROOT)\n"
           "  --beacon-address ADDR       beacon destination (default: the ClassSessionBeaconAddress setting;\n"
           "                              use 127.0.0.1 on a development machine)\n"
           "  --beacon-port PORT          beacon port (default: the ClassSessionBeaconPort setting)\n"
           "  --listen ADDR               address of the TLS listener (default 127.0.0.1)\n"
           "  --port PORT                 its port (default 0: any free port)\n"
           "  --student-certificate FILE  trust a student whose certificate (PEM) this is; repeatable\n"
           "  --accept-any-student        trust any student certificate (demos)\n"
           "  --export-certificate FILE   write the instructor's certificate (PEM), the student's anchor\n"
           "  --script FILE               more requests, one per line ('#' starts a comment); a line may\n"
           "                              also be 'async REQUEST' (sent without waiting for its end),\n"
           "                              'cancel N' (cancels the async line with index N) or 'sleep S'\n"
           "  --wait SECONDS              how long to wait for the student (default 30)\n"
           "  --observe SECONDS           after the requests, observe the screen: screenshot requests one\n"
           "                              after another, each frame printed, then the measured rate\n"
           "  --size WxH                  with --observe: the largest frame asked for (default 400x300)\n"
           "  --rate FPS                  with --observe: at most this many frames a second (default: as\n"
           "                              fast as they come)\n"
           "  --stay                      keep the session after the requests, printing notifications,\n"
           "                              until interrupted\n"
           "  --invite                    first invite a student into the course: invitation beacons, then\n"
           "                              OVKInviteToCourseRequest (this instructor's certificate as anchor);\n"
           "                              a right PIN gets success and the class session follows, trusting the\n"
           "                              student certificate the invitation saw\n"
           "  --pin PIN                   with --invite: the PIN the student must give (never printed)\n"
           "  --course-name NAME          with --invite: the course's name (default Course)\n"
           "  --deny                      with --invite: answer a right PIN with EnrollmentDenied\n"
           "  --force-verdict success     with --invite: send success at once, before any acceptance\n"
           "  --on-invitation REQUEST     with --invite: also send REQUEST on the invitation session\n"
           "  --qmx-account A             with --course: answer the students' certificate requests for the\n"
           "                              course as account A (at the address QMXAccounts.plist binds to A)\n"
           "                              and trust each requesting student; without a course (messaging\n"
           "                              mode): print each message A's address receives (until --wait\n"
           "                              runs out, or for ever with --stay)\n"
           "  --qmx-send DEST JSON        with --qmx-account: send the JSON object to DEST as A and exit\n"
           "  --qmx-address X             bind X instead of A's address (a forged sender, for tests)\n"
           "  --help                      this text\n"
           "\n"
           "Exit status: 0 done, 1 bad usage or request, 2 setup failed, 3 no student joined,\n"
           "4 the session ended early.\n";
}

vorn::Expected<Options> parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    options.beacon = OVKBeaconSettings{};
    std::vector<std::string> scripts;
    std::vector<std::string> requestTexts;
    std::vector<std::string> requestPlaces;  // where each request came from, for errors
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> vorn::Expected<std::string> {
            if (i + 1 >= arguments.size()) return vorn::makeUnexpected(usageError(argument + " needs a value"));
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        } else if (argument == "--accept-any-student") {
            options.acceptAnyStudent = true;
        } else if (argument == "--stay") {
            options.stay = true;
        } else if (argument == "--invite") {
            options.invite = true;
        } else if (argument == "--deny") {
            options.deny = true;
        } else if (argument == "--qmx-send") {
            if (i + 2 >= arguments.size()) return vorn::makeUnexpected(usageError("--qmx-send needs DESTINATION JSON"));
            options.qmxSendDestination = arguments[++i];
            auto message = plainValueFromJSONText(arguments[++i]);
            if (!message || !message->asDictionary()) return vorn::makeUnexpected(usageError("--qmx-send needs a JSON object"));
            options.qmxSendMessage = *message->asDictionary();
        } else if (argument.starts_with("--")) {
            auto v = value();
            if (!v) return vorn::makeUnexpected(v.error());
            if (argument == "--course") {
                options.course = RKMControlGroupIdentifier::initWithString(*v);
                if (!options.course) return vorn::makeUnexpected(usageError("not a course identifier: " + *v));
            } else if (argument == "--pin") {
                options.pin = *v;
            } else if (argument == "--on-invitation") {
                auto request = parseRequestLine(*v);
                if (!request) return vorn::makeUnexpected(usageError("--on-invitation: " + request.error().localizedDescription()));
                options.onInvitation = *request;
            } else if (argument == "--course-name") {
                options.courseName = *v;
            } else if (argument == "--force-verdict") {
                if (*v != "success") return vorn::makeUnexpected(usageError("--force-verdict takes success"));
                options.forceSuccess = true;
            } else if (argument == "--qmx-account") {
                options.qmxAccount = *v;
            } else if (argument == "--qmx-address") {
                options.qmxAddress = *v;
            } else if (argument == "--name") {
                options.name = *v;
            } else if (argument == "--root") {
                options.root = *v;
            } else if (argument == "--beacon-address") {
                options.beacon.address = *v;
                options.beaconAddressGiven = true;
            } else if (argument == "--beacon-port" || argument == "--port") {
                auto port = parsePort(*v);
                if (!port) return vorn::makeUnexpected(usageError("not a port: " + *v));
                (argument == "--port" ? options.listenPort : options.beacon.port) = *port;
            } else if (argument == "--listen") {
                options.listenAddress = *v;
            } else if (argument == "--student-certificate") {
                options.studentCertificateFiles.push_back(*v);
            } else if (argument == "--export-certificate") {
                options.exportCertificate = *v;
            } else if (argument == "--script") {
                scripts.push_back(*v);
            } else if (argument == "--observe" || argument == "--rate") {
                char* end = nullptr;
                double value = std::strtod(v->c_str(), &end);
                if (!end || *end || !(value > 0) || value > 3600) return vorn::makeUnexpected(usageError("not a number of seconds or frames: " + *v));
                (argument == "--observe" ? options.observeSeconds : options.observeRate) = value;
            } else if (argument == "--size") {
                unsigned w = 0, h = 0;
                char extra = 0;
                if (std::sscanf(v->c_str(), "%ux%u%c", &w, &h, &extra) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
                    return vorn::makeUnexpected(usageError("--size takes WxH, each 1 to 8192: " + *v));
                options.observeWidth = w;
                options.observeHeight = h;
            } else if (argument == "--wait") {
                char* end = nullptr;
                options.wait = std::strtod(v->c_str(), &end);
                if (!end || *end || options.wait <= 0) return vorn::makeUnexpected(usageError("not a number of seconds: " + *v));
            } else {
                return vorn::makeUnexpected(usageError("unknown option " + argument));
            }
        } else {
            requestTexts.push_back(argument);
            requestPlaces.push_back("argument " + std::to_string(i + 1));
        }
    }
    if (!options.qmxAccount.empty() && (!options.course || options.qmxSendMessage)) return options;
    if (options.qmxSendMessage) return vorn::makeUnexpected(usageError("--qmx-send needs --qmx-account"));
    if (!options.course) return vorn::makeUnexpected(usageError("--course is required"));
    if (options.invite && options.pin.empty() && !options.forceSuccess)
        return vorn::makeUnexpected(usageError("--invite needs --pin PIN"));
    if (!options.invite && (options.deny || options.forceSuccess || !options.pin.empty() || options.onInvitation))
        return vorn::makeUnexpected(usageError("--pin, --deny and --force-verdict need --invite"));
    // With an account the students who exchange certificates with it are trusted.
    if (!options.invite && !options.acceptAnyStudent && options.studentCertificateFiles.empty() && options.qmxAccount.empty())
        return vorn::makeUnexpected(usageError("say which students to trust: --student-certificate FILE or --accept-any-student"));
    if (!options.name.empty() && options.name.size() > 64) return vorn::makeUnexpected(usageError("--name is longer than 64 bytes"));

    for (const auto& script : scripts) {
        std::ifstream in(script);
        if (!in) return vorn::makeUnexpected(usageError("cannot read script " + script));
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            auto first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#') continue;
            requestTexts.push_back(line);
            requestPlaces.push_back(script + " line " + std::to_string(number));
        }
    }
    for (std::size_t i = 0; i < requestTexts.size(); ++i) {
        std::string text = requestTexts[i];
        Step step;
        std::istringstream words(text);
        std::string first;
        words >> first;
        if (first == "sleep" || first == "cancel") {
            double number = -1;
            std::string rest;
            bool valid = static_cast<bool>(words >> number) && !(words >> rest) && number >= 0 && number <= 3600;
            if (!valid) return vorn::makeUnexpected(usageError(requestPlaces[i] + ": expected a number: " + text));
            if (first == "sleep") {
                step.kind = Step::Kind::Sleep;
                step.seconds = number;
            } else {
                step.kind = Step::Kind::Cancel;
                step.target = std::size_t(number);
                if (double(step.target) != number || step.target >= i || options.steps[step.target].kind != Step::Kind::Async)
                    return vorn::makeUnexpected(usageError(requestPlaces[i] + ": cancel names no earlier async line: " + text));
            }
            options.requests.push_back(nullptr);
            options.requestTexts.push_back(text);
            options.steps.push_back(step);
            continue;
        }
        if (first == "async") {
            step.kind = Step::Kind::Async;
            text = text.substr(text.find("async") + 5);
        }
        auto request = parseRequestLine(text);
        if (!request) return vorn::makeUnexpected(usageError(requestPlaces[i] + ": " + request.error().localizedDescription()));
        options.requests.push_back(*request);
        options.requestTexts.push_back(requestTexts[i]);
        options.steps.push_back(step);
    }
    return options;
}

int run(const Options& options, std::ostream& out) {
    if (!options.root.empty()) vorn::VornRoot::setPath(options.root);
    if (!options.qmxAccount.empty() && (!options.course || options.qmxSendMessage)) return runMessaging(options, out);
    Options effective = options;
    // Settings fill in what the command line left out.
    OVKBeaconSettings settings = OVKBeaconSettings::fromDefaults();
    if (!options.beaconAddressGiven) effective.beacon.address = settings.address;
    if (options.beacon.port == OVKBeaconSettings{}.port) effective.beacon.port = settings.port;
    effective.beacon.interval = settings.interval;
    vorn::LogSystem::setStderrEnabled(std::getenv("VORN_INSTRUCTOR_LOG") != nullptr);
    auto instructor = std::make_shared<Instructor>(effective, out);
    return instructor->start();
}

}  // namespace instructor
