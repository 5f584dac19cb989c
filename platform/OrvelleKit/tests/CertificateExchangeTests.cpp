// The certificate exchange over the messaging service: the student's conduit
// asks a teacher's account, the teacher's exchange handler answers.
#include "OrvelleKit/OVKCertificateExchangeBroadcastHandler.h"
#include "OrvelleKit/OVKCertificateExchangeMessage.h"
#include "OrvelleKit/OVKConcreteQMXLocalPrimitives.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKLocalBackedQMXPrimitives.h"
#include "OrvelleKit/OVKPrimitiveBackedCertificateConduit.h"
#include "OrvelleKit/OVKPrimitiveBackedQMXMessageBroadcaster.h"
#include "OrvelleKit/OVKRSVConcreteRosterProvider.h"
#include "OrvelleKit/OVKRSVCredentialStoreFactory.h"
#include "OrvelleKit/OVKRSVRosterBackedQuorvinIDProvider.h"

#include "TempRoot.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kService = "com.quorvin.private.ferrox.orvelle";
constexpr const char* kStudent = "student@school.example";
constexpr const char* kTeacher = "teacher@school.example";
const RKMControlGroupIdentifier kCourse = *RKMControlGroupIdentifier::initWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007");

// Records what is sent; completions answer as scripted.
class ScriptedPrimitives : public OVKQMXPrimitives {
public:
    struct Sent {
        vorn::Dictionary message;
        std::string destination;
        std::string source;
    };
    void sendMessage(const vorn::Dictionary& message, const std::string& destination, const std::string& source,
                     Completion completion) override {
        sent.push_back({message, destination, source});
        auto error = sendError;
        vorn::RunLoop::main().post([completion, error] { completion(error); });
    }
    void setReceiveHandler(ReceiveHandler) override {}
    vorn::Dictionary debugInfo() const override { return {}; }
    std::vector<Sent> sent;
    std::optional<vorn::Error> sendError;
};

struct RecordingDelegate : OVKCertificateExchangeBroadcastHandlerDelegate {
    OVKCertificatesRequestResult certificateExchangeHandler(OVKCertificateExchangeBroadcastHandler&, const std::string& requester,
                                                            std::int64_t sourceRole, std::int64_t destinationRole,
                                                            const RKMControlGroupIdentifier& group, const std::string& device,
                                                            const std::optional<vorn::Data>& certificate) override {
        calls.push_back(requester + " " + std::to_string(sourceRole) + std::to_string(destinationRole) + " " + group.stringValue() + " " +
                        device + (certificate ? " with certificate" : ""));
        return answer;
    }
    std::vector<std::string> calls;
    OVKCertificatesRequestResult answer = OVKCertificatesRequestResult::resultWithCertificateDataCollection({vorn::Data{0x30, 0x01}});
};

class CertificateExchangeTest : public ::testing::Test {
protected:
    std::shared_ptr<QNDOperation> fetch(OVKCertificateConduit& conduit, double timeout = 60.0) {
        auto operation = conduit.operationToFetchCertificate(kTeacher, kStudent, "127.0.0.1", kCourse, 0, 1, vorn::Data{0x30, 0x02}, timeout);
        queue_.addOperation(operation);
        return operation;
    }
    static std::vector<vorn::Data> certificatesOf(QNDOperation& operation) {
        auto result = std::dynamic_pointer_cast<OVKFetchCertificatesResultObject>(operation.resultObject());
        return result ? result->certificateDatas() : std::vector<vorn::Data>{};
    }
    vorn::TestRunLoop loop_;
    TempRoot root_;
    QNDOperationQueue queue_{"tests"};
};

TEST_F(CertificateExchangeTest, TheTeachersHandlerAnswersTheStudentsConduitOverTheService) {
    ASSERT_TRUE(vorn::createDirectory(root_.path() + "/system/Library/OrvelleKit"));
    ASSERT_TRUE(vorn::writePropertyListFile(OVKConcreteQMXLocalPrimitives::accountsFilePath(),
                                            vorn::Value(vorn::Dictionary{{"student-device", vorn::Array{vorn::Value(kStudent)}},
                                                                         {kTeacher, vorn::Array{vorn::Value(kTeacher)}}})));
    auto student = OVKConcreteQMXLocalPrimitives::make(kService, "student-device");
    auto madeTeacher = OVKConcreteQMXLocalPrimitives::make(kService, kTeacher);
    ASSERT_TRUE(student && madeTeacher);
    std::shared_ptr<OVKConcreteQMXLocalPrimitives> teacher = std::move(*madeTeacher);
    auto translator = std::make_shared<OVKConcreteQMXAddressTranslator>();
    auto studentPrimitives = std::make_shared<OVKLocalBackedQMXPrimitives>(*student, translator);
    auto studentBroadcaster = OVKPrimitiveBackedQMXMessageBroadcaster::broadcasterWithQMXPrimitives(*student);
    auto conduit = OVKPrimitiveBackedCertificateConduit::make(studentPrimitives, translator);
    studentBroadcaster->addBroadcastHandler(conduit);

    auto teacherBroadcaster = OVKPrimitiveBackedQMXMessageBroadcaster::broadcasterWithQMXPrimitives(teacher);
    auto handler = std::make_shared<OVKCertificateExchangeBroadcastHandler>(teacher, std::make_shared<OVKFixedQuorvinIDProvider>(kTeacher));
    auto delegate = std::make_shared<RecordingDelegate>();
    handler->setDelegate(delegate);
    teacherBroadcaster->addBroadcastHandler(handler);

    auto operation = fetch(*conduit);
    ASSERT_TRUE(loop_.runUntil([&] { return operation->isEnded(); }, 10.0));
    EXPECT_FALSE(operation->error()) << operation->error()->description();
    EXPECT_EQ(certificatesOf(*operation), std::vector<vorn::Data>{(vorn::Data{0x30, 0x01})});
    // The requester is the sender the service authenticated.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{std::string(kStudent) + " 01 " + kCourse.stringValue() + " 127.0.0.1 with certificate"});
    EXPECT_EQ(conduit->pendingRequestCount(), 0u);

    // A refusal fails the fetch with 202; nobody at the account's address fails it at once.
    delegate->answer = OVKCertificatesRequestResult::invalidResult();
    auto refused = fetch(*conduit);
    ASSERT_TRUE(loop_.runUntil([&] { return refused->isEnded(); }, 10.0));
    ASSERT_TRUE(refused->error());
    EXPECT_TRUE(refused->error()->is(OVKErrorDomain, OVKErrorCodeUnrecognized));
    handler.reset();
    teacher.reset();  // its socket goes
    auto unreachable = fetch(*conduit);
    ASSERT_TRUE(loop_.runUntil([&] { return unreachable->isEnded(); }, 10.0));
    ASSERT_TRUE(unreachable->error());
    EXPECT_TRUE(unreachable->error()->is(OVKErrorDomain, OVKErrorCodeClassSessionUnreachable));
}

TEST_F(CertificateExchangeTest, OnlyTheAskedAccountsAnswerToThatRequestCounts) {
    auto primitives = std::make_shared<ScriptedPrimitives>();
    auto conduit = OVKPrimitiveBackedCertificateConduit::make(primitives, std::make_shared<OVKConcreteQMXAddressTranslator>());
    auto operation = fetch(*conduit);
    loop_.runUntilIdle();
    ASSERT_EQ(primitives->sent.size(), 1u);
    const auto& request = primitives->sent[0];
    EXPECT_EQ(request.destination, kTeacher);
    EXPECT_EQ(request.source, kStudent);
    EXPECT_FALSE(request.message.contains("Requester"));
    auto parsed = OVKCertificateExchangeRequestMessage::fromDictionary(request.message);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->requestIdentifier.size(), 36u);
    auto answer = [&](std::string identifier) {
        return OVKCertificateExchangeAnswerMessage{std::move(identifier), true, {vorn::Data{0x30, 0x03}}}.dictionaryValue();
    };
    conduit->processMessage(answer(parsed->requestIdentifier), "mallory@school.example", "forger");
    conduit->processMessage(answer("00000000-0000-4000-8000-000000000000"), kTeacher, kTeacher);
    loop_.runUntilIdle();
    EXPECT_TRUE(operation->isExecuting());
    conduit->processMessage(answer(parsed->requestIdentifier), kTeacher, kTeacher);
    loop_.runUntilIdle();
    ASSERT_TRUE(operation->isEnded());
    EXPECT_EQ(certificatesOf(*operation), std::vector<vorn::Data>{(vorn::Data{0x30, 0x03})});
    // Identifiers are new for every request.
    auto second = fetch(*conduit);
    loop_.runUntilIdle();
    second->cancel();
    loop_.runUntilIdle();
    ASSERT_EQ(primitives->sent.size(), 2u);
    EXPECT_NE(primitives->sent[1].message.string("RequestIdentifier"), parsed->requestIdentifier);
}

TEST_F(CertificateExchangeTest, MalformedAnswersTimeOutsAndCancelsEndTheFetch) {
    auto primitives = std::make_shared<ScriptedPrimitives>();
    auto conduit = OVKPrimitiveBackedCertificateConduit::make(primitives, nullptr);
    auto malformed = fetch(*conduit);
    loop_.runUntilIdle();
    auto identifier = *primitives->sent.back().message.string("RequestIdentifier");
    conduit->processMessage({{"Type", OVKCertificateExchangeAnswerType}, {"RequestIdentifier", identifier}, {"Valid", true},
                             {"Certificates", vorn::Array{vorn::Value("not data")}}},
                            kTeacher, kTeacher);
    loop_.runUntilIdle();
    ASSERT_TRUE(malformed->error());
    EXPECT_EQ(*malformed->error(), OVKInvalidParameterError("Certificates"));

    auto slow = fetch(*conduit, 60.0);
    loop_.runUntilIdle();
    loop_.advanceBy(59.9);
    EXPECT_TRUE(slow->isExecuting());
    loop_.advanceBy(0.2);
    ASSERT_TRUE(slow->error());
    EXPECT_TRUE(slow->error()->is(OVKErrorDomain, OVKErrorCodeTimedOut));

    auto cancelled = fetch(*conduit);
    loop_.runUntilIdle();
    cancelled->cancel();
    loop_.runUntilIdle();
    ASSERT_TRUE(cancelled->error());
    EXPECT_TRUE(cancelled->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    EXPECT_EQ(conduit->pendingRequestCount(), 0u);
}

TEST_F(CertificateExchangeTest, TheHandlerDropsMalformedRequestsAndAnswersAsTheLocalAccount) {
    auto primitives = std::make_shared<ScriptedPrimitives>();
    auto delegate = std::make_shared<RecordingDelegate>();
    OVKCertificateExchangeBroadcastHandler handler(primitives, std::make_shared<OVKFixedQuorvinIDProvider>(kStudent));
    handler.setDelegate(delegate);
    OVKCertificateExchangeRequestMessage request;
    request.requestIdentifier = "R1";
    request.controlGroupIdentifier = kCourse;
    request.sourceRole = 1;
    request.destinationRole = 0;
    request.destinationDeviceIdentifier = "device";
    auto message = request.dictionaryValue();
    message.set("Requester", "someone-else@school.example");  // a claim in the message counts for nothing

    vorn::Dictionary bad = message;
    bad.set("SourceRole", "one");
    handler.processMessage(bad, kTeacher, "teacher-device");
    handler.processMessage({{"Type", "Hello"}}, kTeacher, "teacher-device");
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(primitives->sent.empty());

    handler.processMessage(message, kTeacher, "teacher-device");
    EXPECT_EQ(delegate->calls, std::vector<std::string>{std::string(kTeacher) + " 10 " + kCourse.stringValue() + " device"});
    ASSERT_EQ(primitives->sent.size(), 1u);
    EXPECT_EQ(primitives->sent[0].destination, "teacher-device");
    EXPECT_EQ(primitives->sent[0].source, kStudent);
    auto answer = OVKCertificateExchangeAnswerMessage::fromDictionary(primitives->sent[0].message);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->requestIdentifier, "R1");
    EXPECT_TRUE(answer->valid);
    EXPECT_EQ(answer->certificates, std::vector<vorn::Data>{(vorn::Data{0x30, 0x01})});
}

TEST_F(CertificateExchangeTest, CredentialStoresDescribeCertificatesWithoutKeys) {
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    ASSERT_TRUE(keychain);
    auto studentIdentity = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("student: s1"));
    auto reference = keychain->addIdentity(*studentIdentity, "com.quorvin.pupild");
    auto teacher = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("t1"));
    ASSERT_TRUE(reference);
    ASSERT_TRUE(vorn::createDirectory(root_.path() + "/system/Library/OrvelleKit"));
    vorn::Dictionary user{{"Identifier", "t1"}, {"QuorvinID", kTeacher}};
    vorn::Dictionary certificates{{"t1", vorn::Array{vorn::Value(teacher->certificate()->dataRepresentation())}}};
    ASSERT_TRUE(vorn::writePropertyListFile(
        OVKRSVConcreteRosterProvider::defaultFilePath(),
        vorn::Value(vorn::Dictionary{{"User", vorn::Dictionary{{"Identifier", "s1"}, {"QuorvinID", kStudent}}},
                                     {"Courses", vorn::Array{vorn::Dictionary{{"Identifier", kCourse.stringValue()},
                                                                              {"TrustedUsers", vorn::Array{user}},
                                                                              {"IdentityPersistentID", *reference},
                                                                              {"TrustedUserCertificates", certificates}}}}})));
    auto student = OVKRSVCredentialStoreFactory::studentCredentialStore()->debugInfo();
    auto instructor = OVKRSVCredentialStoreFactory::instructorCredentialStore()->debugInfo();
    EXPECT_EQ(student.integer("Count"), 1);
    EXPECT_EQ(instructor.integer("Count"), 1);
    ASSERT_TRUE(student.array("Credentials") && instructor.array("Credentials"));
    const auto* entry = (*student.array("Credentials"))[0].asDictionary();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string("Fingerprint"), studentIdentity->certificate()->fingerprint());
    EXPECT_TRUE(entry->date("NotAfter"));
    EXPECT_EQ((*instructor.array("Credentials"))[0].asDictionary()->string("TrustedUser"), "t1");
    // No key and no certificate bytes in either.
    const std::string text = vorn::Value(student).description() + vorn::Value(instructor).description();
    EXPECT_EQ(text.find("PRIVATE"), std::string::npos);
    EXPECT_EQ(text.find(studentIdentity->privateKeyPEM().substr(30, 20)), std::string::npos);
    auto quorvin = OVKRSVRosterBackedQuorvinIDProvider(OVKRSVConcreteRosterProvider::studentRosterProvider());
    EXPECT_EQ(quorvin.quorvinID(), std::optional<std::string>(kStudent));
}

}  // namespace
