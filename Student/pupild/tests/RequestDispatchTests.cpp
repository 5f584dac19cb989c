// The naming rule from request class to operation class, validation through
// it, and the run gate of the task-operation base.
#include "OrvelleKit/OVKEmptyRequest.h"
#include "PUPEmptyOperation.h"
#include "PUPPerformRequestOperation.h"
#include "PUPTaskOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/TestRunLoop.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKRequest.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"

#include <gtest/gtest.h>

namespace {

struct NamingCase {
    const char* requestClass;
    std::optional<std::string> operationClass;
};

TEST(NamingRule, MapsRequestClassNamesToOperationClassNames) {
    const NamingCase cases[] = {
        {"RKMOpenURLRequest", "PUPOpenURLOperation"},
        {"OVKFetchCoursesRequest", "PUPFetchCoursesOperation"},
        {"RKMLogOutUserRequest", "PUPLogOutUserOperation"},
        {"RKMFetchApplicationsRequest", "PUPFetchApplicationsOperation"},
        // only the last "Request" is replaced
        {"OVKFetchRequestStateRequest", "PUPFetchRequestStateOperation"},
        {"OVKRequestRequest", "PUPRequestOperation"},
        // wrong prefix, missing suffix, case matters
        {"ABCOpenURLRequest", std::nullopt},
        {"PUPOpenURLRequest", std::nullopt},
        {"RKMOpenURLRequests", std::nullopt},
        {"RKMOpenURL", std::nullopt},
        {"rkmOpenURLRequest", std::nullopt},
        {"RKMOpenURLrequest", std::nullopt},
        {"OVKEmptyResultObject", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PUPTaskOperationRegistry::operationClassNameForRequestClassName(c.requestClass), c.operationClass)
            << c.requestClass;
}

// Requests the rule maps to an operation nobody registered, and to an operation that refuses them.
class OVKUnservedThingRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKUnservedThingRequest)
};
class RKMEmptyRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(RKMEmptyRequest)
};
class PUPEmptyRequestLookalike final : public vorn::Coding {
public:
    VORN_CODABLE(PUPEmptyRequestLookalike)
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}
};

TEST(NamingRule, ValidationGoesThroughTheOperationClassTheRuleFinds) {
    struct Case {
        std::shared_ptr<vorn::Coding> request;
        bool valid;
        std::optional<vorn::Error> error;
    };
    const Case cases[] = {
        {std::make_shared<OVKEmptyRequest>(), true, std::nullopt},
        {std::make_shared<OVKUnservedThingRequest>(), false, std::nullopt},     // no such operation: no error
        {std::make_shared<PUPEmptyRequestLookalike>(), false, std::nullopt},   // wrong prefix
        {std::make_shared<RKMEmptyRequest>(), false, OVKInvalidParameterError("request")},  // refused by the class
        {nullptr, false, QNDInvalidParameterError("request")},
    };
    for (const auto& c : cases) {
        std::optional<vorn::Error> error;
        EXPECT_EQ(PUPPerformRequestOperation::validateRequest(c.request, error), c.valid)
            << (c.request ? c.request->className() : "null");
        EXPECT_EQ(error, c.error) << (c.request ? c.request->className() : "null");
    }
}

// A task operation whose behaviour the tests choose.
class PUPProbeOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>&, std::optional<vorn::Error>&) { return true; }
    bool requireLoggedInUser() const override { return requiresUser; }
    bool requiresUser = false;
    int runs = 0;
    std::function<void(PUPProbeOperation&)> body = [](PUPProbeOperation& op) { op.endOperationWithResultObject(); };

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>&) override {
        ++runs;
        body(*this);
    }
};

struct NullDelegate : PUPTaskOperationDelegate {
    std::vector<std::shared_ptr<QNDOperation>> enqueued;
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>& op) override {
        enqueued.push_back(op);
    }
};

struct TaskOperationTest : ::testing::Test {
    vorn::TestRunLoop loop;
    std::shared_ptr<NullDelegate> delegate = std::make_shared<NullDelegate>();
    std::shared_ptr<PUPTaskOperationContext> context = std::make_shared<PUPTaskOperationContext>();
    QNDOperationQueue queue{"test"};

    std::shared_ptr<PUPProbeOperation> makeProbe() {
        return std::make_shared<PUPProbeOperation>(std::make_shared<OVKEmptyRequest>(), context, delegate);
    }
};

TEST_F(TaskOperationTest, RunGateEndsCancelledBeforeRefusingALoggedOutDevice) {
    struct Case {
        const char* name;
        bool cancelled;
        bool requiresUser;
        std::uint64_t loginState;
        std::optional<vorn::Error> error;
        int runs;
    };
    const Case cases[] = {
        {"runs", false, false, 0, std::nullopt, 1},
        {"no user needed at the login window", false, false, 3, std::nullopt, 1},
        {"user needed and logged in", false, true, 0, std::nullopt, 1},
        {"user needed at the login window", false, true, 3, OVKErrorWithCodeAndUserInfo(106), 0},
        {"user needed, other state", false, true, 2, OVKErrorWithCodeAndUserInfo(106), 0},
        {"cancelled", true, false, 0, QNDErrorWithCodeAndUserInfo(404), 0},
        {"cancelled wins over the login gate", true, true, 3, QNDErrorWithCodeAndUserInfo(404), 0},
    };
    for (const auto& c : cases) {
        PUPTaskOperationContext::Parameters parameters;
        parameters.configurationManager = context->configurationManager();
        parameters.loginStateSource = [state = c.loginState] { return state; };
        context = std::make_shared<PUPTaskOperationContext>(std::move(parameters));
        auto probe = makeProbe();
        probe->requiresUser = c.requiresUser;
        queue.addOperation(probe);
        if (c.cancelled) probe->cancel();  // queued, not yet run
        loop.runUntilIdle();
        EXPECT_TRUE(probe->isEnded()) << c.name;
        EXPECT_EQ(probe->error(), c.error) << c.name;
        EXPECT_EQ(probe->runs, c.runs) << c.name;
    }
}

TEST_F(TaskOperationTest, NotificationsOfNestedSubOperationsReachTheOutermostOperation) {
    struct Recorder : QNDTaskOperationNotificationDelegate {
        std::vector<std::string> names;
        void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary&) override {
            names.push_back(name);
        }
    };
    auto recorder = std::make_shared<Recorder>();
    auto outer = makeProbe();
    outer->setNotificationDelegate(recorder);
    auto middle = std::make_shared<PUPProbeOperation>(std::make_shared<OVKEmptyRequest>(), context, outer);
    auto inner = std::make_shared<PUPProbeOperation>(std::make_shared<OVKEmptyRequest>(), context, middle);
    outer->enqueueOperation(middle);
    middle->enqueueOperation(inner);
    inner->postNotification("Deep");
    loop.runUntilIdle();
    EXPECT_EQ(recorder->names, std::vector<std::string>{"Deep"});
    // Both sub-operations travelled up to the outermost delegate.
    ASSERT_EQ(delegate->enqueued.size(), 2u);
    EXPECT_EQ(delegate->enqueued[0], middle);
    EXPECT_EQ(delegate->enqueued[1], inner);
}

}  // namespace
