// The messaging task operations over the simulated messaging service in a
// fresh root, and the instructor role manager over the installed applications.
#include "JoiningTestSupport.h"

#include "PUPDumpQMXInfoOperation.h"
#include "PUPFetchInstructorEndpointOperation.h"
#include "PUPInstructorRoleManager.h"
#include "PUPListenForQMXMessagesOperation.h"
#include "PUPSendQMXMessageOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/FileUtilities.h"
#include "OrvelleKit/OVKConcreteQMXLocalPrimitives.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKDumpQMXInfoRequest.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKFetchInstructorEndpointRequest.h"
#include "OrvelleKit/OVKInstructorExtensionProxy.h"
#include "OrvelleKit/OVKListenForQMXMessagesRequest.h"
#include "OrvelleKit/OVKQMXMessageNotificationInfo.h"
#include "OrvelleKit/OVKSendQMXMessageRequest.h"
#include "Quendle/QNDError.h"

namespace {

constexpr const char* kService = "com.quorvin.private.ferrox.orvelle";

struct RecordingSession : QNDTaskOperationNotificationDelegate {
    std::vector<vorn::Dictionary> received;
    void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary& info) override {
        if (name == OVKDidReceiveQMXMessageNotificationName) received.push_back(info);
    }
};

class MessagingOperationTest : public puptest::JoiningFixture {
protected:
    std::shared_ptr<OVKConcreteQMXLocalPrimitives> device;
    std::shared_ptr<OVKConcreteQMXLocalPrimitives> teacher;
    std::shared_ptr<OVKLocalBackedQMXPrimitives> primitives;
    std::shared_ptr<OVKPrimitiveBackedQMXMessageBroadcaster> broadcaster;

    void SetUp() override {
        JoiningFixture::SetUp();
        ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/OrvelleKit"));
        ASSERT_TRUE(vorn::writePropertyListFile(OVKConcreteQMXLocalPrimitives::accountsFilePath(),
                                                vorn::Value(vorn::Dictionary{
                                                    {"student-device", vorn::Array{vorn::Value("ada@school.example")}},
                                                    {"teacher", vorn::Array{vorn::Value("smith@school.example")}}})));
        auto local = OVKConcreteQMXLocalPrimitives::make(kService, "student-device");
        auto other = OVKConcreteQMXLocalPrimitives::make(kService, "teacher");
        ASSERT_TRUE(local && other);
        device = *local;
        teacher = *other;
        primitives = std::make_shared<OVKLocalBackedQMXPrimitives>(device, std::make_shared<OVKConcreteQMXAddressTranslator>());
        broadcaster = OVKPrimitiveBackedQMXMessageBroadcaster::broadcasterWithQMXPrimitives(device);
    }
    std::shared_ptr<PUPTaskOperationContext> messagingContext() {
        PUPTaskOperationContext::Parameters parameters;
        parameters.configurationManager = manager;
        parameters.QMXPrimitives = primitives;
        parameters.QMXMessageBroadcaster = broadcaster;
        return std::make_shared<PUPTaskOperationContext>(std::move(parameters));
    }
    std::shared_ptr<PUPListenForQMXMessagesOperation> listen(const std::shared_ptr<RecordingSession>& session) {
        auto operation = std::make_shared<PUPListenForQMXMessagesOperation>(std::make_shared<OVKListenForQMXMessagesRequest>(),
                                                                            messagingContext(), delegate);
        operation->setNotificationDelegate(session);
        queue.addOperation(operation);
        loop.runUntil([&] { return operation->completedUnitCount() == 1; }, 5.0);
        return operation;
    }
    void teacherSends(const char* text) {
        std::optional<std::optional<vorn::Error>> sent;
        teacher->sendMessage({{"Text", text}}, "student-device", "smith@school.example", [&](auto e) { sent = e; });
        ASSERT_TRUE(loop.runUntil([&] { return sent.has_value(); }, 5.0));
        ASSERT_EQ(*sent, std::nullopt);
    }
};

TEST_F(MessagingOperationTest, SendIsValidatedByBareFieldNamesAndSendsOnlyAsTheDevicesAccount) {
    std::optional<vorn::Error> error;
    EXPECT_FALSE(PUPSendQMXMessageOperation::validateRequest(std::make_shared<OVKSendQMXMessageRequest>(), error));
    EXPECT_EQ(error, OVKInvalidParameterError("destinationAddress"));
    auto request = std::make_shared<OVKSendQMXMessageRequest>();
    request->setDestinationAddress("teacher");
    request->setSourceQuorvinID("ada@school.example");
    EXPECT_FALSE(PUPSendQMXMessageOperation::validateRequest(request, error));
    EXPECT_EQ(error, OVKInvalidParameterError("message"));
    request->setMessage(vorn::Dictionary{{"Text", "hello"}});
    EXPECT_TRUE(PUPSendQMXMessageOperation::validateRequest(request, error));

    std::vector<std::string> heard;
    teacher->setReceiveHandler([&](auto&, const std::string& sender, auto&) { heard.push_back(sender); });
    EXPECT_EQ(run<PUPSendQMXMessageOperation>(request, messagingContext())->error(), std::nullopt);
    ASSERT_TRUE(loop.runUntil([&] { return !heard.empty(); }, 5.0));
    EXPECT_EQ(heard, std::vector<std::string>{"ada@school.example"});

    request->setSourceQuorvinID("smith@school.example");  // not the device's account
    EXPECT_EQ(run<PUPSendQMXMessageOperation>(request, messagingContext())->error(), OVKInvalidParameterError("sourceQuorvinID"));
}

TEST_F(MessagingOperationTest, ACancelledSendEndsOnceWithCancelled) {
    auto request = std::make_shared<OVKSendQMXMessageRequest>();
    request->setDestinationAddress("teacher");
    request->setSourceQuorvinID("ada@school.example");
    request->setMessage(vorn::Dictionary{{"Text", "hello"}});
    auto operation = std::make_shared<PUPSendQMXMessageOperation>(request, messagingContext(), delegate);
    int ends = 0;
    operation->addTarget(operation, [&](QNDOperation&) { ++ends; }, QNDOperationEventFinished);
    queue.addOperation(operation);
    loop.runUntil([&] { return operation->isExecuting(); }, 5.0);
    operation->cancel();
    loop.runUntil([&] { return operation->isEnded(); }, 5.0);
    loop.runUntilIdle();
    EXPECT_EQ(ends, 1);
}

TEST_F(MessagingOperationTest, EveryListenerHearsEveryMessageUntilItIsCancelled) {
    auto first = std::make_shared<RecordingSession>();
    auto second = std::make_shared<RecordingSession>();
    auto a = listen(first);
    auto b = listen(second);
    ASSERT_EQ(a->totalUnitCount(), 2);
    teacherSends("one");
    ASSERT_TRUE(loop.runUntil([&] { return first->received.size() == 1 && second->received.size() == 1; }, 5.0));
    EXPECT_EQ(first->received[0], (OVKQMXMessageNotificationInfo({{"Text", "one"}}, "smith@school.example", "teacher").dictionaryValue()));

    b->cancel();
    loop.runUntil([&] { return b->isEnded(); }, 5.0);
    EXPECT_EQ(b->error(), QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    teacherSends("two");
    ASSERT_TRUE(loop.runUntil([&] { return first->received.size() == 2; }, 5.0));
    EXPECT_EQ(second->received.size(), 1u);
    EXPECT_FALSE(a->isEnded());
    a->cancel();
    loop.runUntil([&] { return a->isEnded(); }, 5.0);
}

TEST_F(MessagingOperationTest, TheDumpAnswersTheStacksDebugInfo) {
    auto dump = run<PUPDumpQMXInfoOperation>(std::make_shared<OVKDumpQMXInfoRequest>(), messagingContext());
    auto result = std::dynamic_pointer_cast<OVKDumpQMXInfoResultObject>(dump->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->info().string("LocalAddress"), "student-device");
    EXPECT_TRUE(result->info().contains("MessagesUnverified"));
}

TEST_F(MessagingOperationTest, TheEndpointComesOnlyFromTheInstalledInstructorAppsManifest) {
    const std::string bundle = OVKInstructorExtensionProxy::installedOrvelleBundlePath();
    auto fetch = [&](const std::string& url) {
        auto request = std::make_shared<OVKFetchInstructorEndpointRequest>();
        request->setOrvelleAppBundleURL(url);
        return run<PUPFetchInstructorEndpointOperation>(request);
    };
    EXPECT_EQ(fetch("/etc")->error(), OVKInvalidParameterError("orvelleAppBundleURL"));
    EXPECT_EQ(fetch(bundle)->error()->code, OVKErrorCodeNotFound);  // not installed

    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSInstalledApplicationsKey, vorn::Array{vorn::Dictionary{{vorn::kDSApplicationIdentifierKey, OVKOrvelleBundleIdentifier}}}}}));
    ASSERT_TRUE(vorn::createDirectory(bundle));
    ASSERT_TRUE(vorn::writePropertyListFile(bundle + "/Info.plist",
                                            vorn::Value(vorn::Dictionary{{kOVKInstructorListenerEndpointKey, "127.0.0.1:4500"}})));
    auto found = fetch("file://" + bundle);
    ASSERT_EQ(found->error(), std::nullopt);
    auto result = std::dynamic_pointer_cast<OVKFetchInstructorEndpointResultObject>(found->resultObject());
    ASSERT_TRUE(result && result->endpoint());
    EXPECT_EQ(*result->endpoint(), *OVKRemoteEndpoint::make("127.0.0.1", 4500));
}

TEST_F(MessagingOperationTest, TheInstructorRoleFollowsOnlyTheInstructorApp) {
    auto setInstalled = [](std::vector<std::string> identifiers) {
        vorn::Array apps;
        for (const auto& identifier : identifiers) apps.push_back(vorn::Dictionary{{vorn::kDSApplicationIdentifierKey, identifier}});
        ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSInstalledApplicationsKey, vorn::Value(apps)}}));
    };
    setInstalled({OVKOrvelleBundleIdentifier});
    auto roles = PUPInstructorRoleManager::make(features.get());
    vorn::DispatchQueue::waitUntilAllIdle();
    EXPECT_TRUE(features->isOrvelleInstructorRoleEnabled());

    // Another app arriving does not touch the role, even when it was set by hand meanwhile.
    features->setOrvelleInstructorRoleEnabled(false);
    setInstalled({OVKOrvelleBundleIdentifier, "com.quorvin.notes"});
    roles->installedApplicationsDidChange();
    EXPECT_FALSE(features->isOrvelleInstructorRoleEnabled());

    features->setOrvelleInstructorRoleEnabled(true);
    setInstalled({"com.quorvin.notes"});
    roles->installedApplicationsDidChange();
    EXPECT_FALSE(features->isOrvelleInstructorRoleEnabled());
    setInstalled({"com.quorvin.notes", OVKOrvelleBundleIdentifier});
    roles->installedApplicationsDidChange();
    EXPECT_TRUE(features->isOrvelleInstructorRoleEnabled());
}

}  // namespace
