// Asking the student in tests: a recording alert service that the test
// answers, a feature whose permission the test sets, a token authenticator
// over a set, and a host operation that asks and ends with the answer.
#pragma once

#include "PUPAskOperation.h"
#include "PUPFeatureProtocol.h"
#include "PUPShowUserNotificationOperation.h"
#include "PUPTaskOperation.h"
#include "PUPTokenAuthenticationProtocol.h"

#include "Foundation/TestRunLoop.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "Quendle/QNDOperationQueue.h"
#include "SystemAlerts/RecordingAlertService.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace puptest {

struct SetAuthenticator : PUPTokenAuthenticationProtocol {
    std::set<std::string> tokens;
    bool isTokenAuthenticated(const std::string& token) const override { return tokens.count(token) != 0; }
    void authenticateToken(const std::string& token) override { tokens.insert(token); }
    void deauthenticateToken(const std::string& token) override { tokens.erase(token); }
    std::set<std::string> authenticatedTokens() const override { return tokens; }
};

struct FakeFeature : PUPFeatureProtocol {
    std::string name = "OrvelleOpenURLAllowed";
    std::uint64_t stored = 3;
    std::optional<vorn::Error> refusal;  // reported with a permission of 0
    bool isRestricted() const override { return false; }
    bool isModifiable() const override { return true; }
    std::uint64_t permissionWithError(std::optional<vorn::Error>& error) const override {
        if ((stored & 1) == 0) error = refusal;
        return stored;
    }
    const std::string& OVKFeature() const override { return name; }
    std::uint64_t permission() const override { return stored; }
    void setPermission(std::uint64_t permission) override { stored = permission; }
};

// Runs every sub-operation it is handed on one queue.
struct QueueDelegate : PUPTaskOperationDelegate {
    std::shared_ptr<QNDOperationQueue> queue = std::make_shared<QNDOperationQueue>("sub-operations");
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>& op) override {
        queue->addOperation(op);
    }
};

// Asks once and ends with the ask's error, or with no result when allowed.
class AskingOperation : public PUPTaskOperation {
public:
    AskingOperation(std::shared_ptr<PUPTaskOperationContext> context, std::weak_ptr<PUPTaskOperationDelegate> delegate,
                    std::shared_ptr<PUPFeatureProtocol> feature, std::optional<PUPAskAlertModel> model)
        : PUPTaskOperation(std::make_shared<OVKEmptyRequest>(), std::move(context), std::move(delegate)),
          feature_(std::move(feature)),
          model_(std::move(model)) {}
    std::vector<std::string> notifications;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>&) override { askUserPermissionForFeature(feature_, model_); }
    void askOperationDidFinish(PUPAskOperation& ask) override {
        if (!isExecuting()) return;
        if (auto error = ask.error()) return endOperationWithError(*error);
        endOperationWithResultObject();
    }
    void taskOperationDidPostNotification(QNDTaskOperation& op, const std::string& name, const vorn::Dictionary& info) override {
        notifications.push_back(name);
        PUPTaskOperation::taskOperationDidPostNotification(op, name, info);
    }

private:
    std::shared_ptr<PUPFeatureProtocol> feature_;
    std::optional<PUPAskAlertModel> model_;
};

// Installs a recording alert service for the test's lifetime.
struct RecordedAlerts {
    std::shared_ptr<vorn::RecordingAlertService> service = std::make_shared<vorn::RecordingAlertService>();
    RecordedAlerts() { PUPShowUserNotificationOperation::setSystemAlertService(service); }
    ~RecordedAlerts() { PUPShowUserNotificationOperation::setSystemAlertService(nullptr); }
    std::vector<std::string> headers() const {
        std::vector<std::string> all;
        for (const auto& a : service->alerts()) all.push_back(a.options.string(vorn::kSystemAlertHeaderKey).value_or(""));
        return all;
    }
    // Presses `button` on the one live alert; false when none is up.
    bool press(unsigned long button) {
        auto live = service->liveAlerts();
        return live.size() == 1 && service->respond(live.front(), button);
    }
};

}  // namespace puptest
