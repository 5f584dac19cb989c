// A fixture for one teacher operation at a time: a managed course, an
// authenticated session token (so no join question), a recording alert
// service, and a queue that runs the operation and its sub-operations.
//
//   auto op = start<PUPPauseMediaOperation>(std::make_shared<OVKPauseMediaRequest>());
//   ASSERT_TRUE(finish(op));
#pragma once

#include "AskTestSupport.h"
#include "ConfigurationTestSupport.h"

namespace puptest {

class OperationFixture : public ConfigurationFixture {
protected:
    RecordedAlerts alerts;
    std::shared_ptr<SetAuthenticator> tokens = std::make_shared<SetAuthenticator>();
    std::shared_ptr<QueueDelegate> delegate = std::make_shared<QueueDelegate>();
    std::shared_ptr<PUPControlGroupEnrollmentRecord> record;

    void SetUp() override {
        ConfigurationFixture::SetUp();
        record = setRegime({PUPControlGroupEnrollmentRecord::Managed}).at(0);
        tokens->tokens.insert("S1");
    }
    void TearDown() override {
        loop.runUntilIdle();
        ConfigurationFixture::TearDown();
    }
    std::shared_ptr<PUPTaskOperationContext> context(bool withRecord = true) {
        PUPTaskOperationContext::Parameters p;
        p.configurationManager = manager;
        if (withRecord) p.enrollmentRecord = record;
        p.tokenAuthenticator = tokens;
        p.sessionToken = "S1";
        return std::make_shared<PUPTaskOperationContext>(std::move(p));
    }
    template <class Operation> std::shared_ptr<Operation> start(std::shared_ptr<vorn::Coding> request, bool withRecord = true) {
        std::optional<vorn::Error> invalid;
        EXPECT_TRUE(Operation::validateRequest(request, invalid)) << (invalid ? invalid->description() : "");
        auto op = std::make_shared<Operation>(std::move(request), context(withRecord), delegate);
        delegate->queue->addOperation(op);
        return op;
    }
    bool finish(const std::shared_ptr<QNDOperation>& op) { return loop.runUntil([&] { return op->isEnded(); }, 10.0); }
};

}  // namespace puptest
