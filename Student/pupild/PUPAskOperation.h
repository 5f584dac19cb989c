// Asks the student before a teacher's request touches the screen: the join
// question once per task session ("Join <course>?"), then the permission
// question when the course's feature says "ask" and the student has not yet
// allowed it in this session. Ends with true, an answer turned into an
// error (OrvelleKit 110 for "Not Now", "Deny" or a dismissed alert), or 109
// when asking itself failed.
//
//   // in a task operation:
//   askUserPermissionForFeature(feature, PUPAskAlertModelFactory::sharedFactory().openURLTextWithInstructorName(instructorName()));
//   void askOperationDidFinish(PUPAskOperation& ask) override { if (auto e = ask.error()) ...; }
//
// Every alert of every ask goes through one serial queue, so questions are
// shown one at a time, first asked first shown. Made as PUPAskOperation_Vorn,
// which supplies the prompts. Main thread only after start.
#pragma once

#include "PUPAskAlertModel.h"
#include "PUPFeatureProtocol.h"
#include "PUPTaskOperation.h"

#include "Foundation/Value.h"
#include "Quendle/QNDSerialOperationQueue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class PUPAskOperation : public PUPTaskOperation {
public:
    PUPAskOperation(std::shared_ptr<vorn::Coding> request, std::shared_ptr<PUPTaskOperationContext> context,
                    std::weak_ptr<PUPTaskOperationDelegate> delegate, std::shared_ptr<PUPFeatureProtocol> feature,
                    std::optional<PUPAskAlertModel> alertModel);

    static const std::shared_ptr<QNDSerialOperationQueue>& notificationOperationQueue();

    const std::shared_ptr<PUPFeatureProtocol>& feature() const { return feature_; }
    bool isPrompting() const { return isPrompting_; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;

    // The prompts, from the platform subclass.
    virtual vorn::Dictionary joinClassPromptOptions() const = 0;
    virtual std::uint64_t joinClassPromptFlags() const = 0;
    virtual bool handleJoinClassPromptResponse(std::uint64_t response) = 0;
    virtual vorn::Dictionary askPermissionPromptOptions() const = 0;
    virtual std::uint64_t askPermissionPromptFlags() const = 0;
    virtual bool handleAskPermissionPromptResponse(std::uint64_t response) = 0;

    void acceptJoinPrompt();
    void denyJoinPrompt();
    void acceptPermissionPrompt();
    void denyPermissionPrompt();
    void alwaysAllowPermissionPrompt();

private:
    enum class Question { Join, Permission };
    void askIfNeeded();
    void wakeScreenWithCompletion(std::function<void()> completion);
    void ask(Question question);
    void unlockOperationDidFinish(QNDOperation& unlock);
    void askOperationDidStart();
    void askOperationDidFinish(Question question, QNDOperation& alert);
    void failWithUnderlyingError(std::optional<vorn::Error> error);

    std::shared_ptr<PUPFeatureProtocol> feature_;
    std::optional<PUPAskAlertModel> alertModel_;
    std::shared_ptr<QNDOperation> askOperation_;
    std::shared_ptr<QNDOperation> unlockOperation_;
    std::string featureToken_;
    bool isPrompting_ = false;
};
