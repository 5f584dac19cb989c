#include "PUPBrowseForShareTargetsOperation.h"

#include "PUPShareTargetDirectory.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKResourceRequests.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPBrowseForShareTargetsOperation)

OVKShareTarget pup_shareTargetWithInstructor(const OVKInstructor& instructor) {
    OVKShareTarget target;
    target.courseIdentifier = instructor.sessionIdentifier().groupIdentifier().stringValue();
    target.type = "instructor";
    target.identifier = instructor.sessionIdentifier().stringValue();
    target.displayName = instructor.displayName();
    target.secondaryName = instructor.courseName();
    target.iconImageData = instructor.imageData();
    target.instructor = true;
    target.supportsFileURLs = true;
    return target;
}

bool PUPBrowseForShareTargetsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return QNDTaskOperation::validateRequest(request, error);
}

void PUPBrowseForShareTargetsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto weak = std::weak_ptr<PUPBrowseForShareTargetsOperation>(
        std::static_pointer_cast<PUPBrowseForShareTargetsOperation>(shared_from_this()));
    observer_ = vorn::NotificationCenter::defaultCenter().addObserver(OVKActiveStudentCoursesDidChangeNotificationName, nullptr,
                                                                     [weak](const vorn::Notification&) {
                                                                         vorn::DispatchQueue::main().async([weak] {
                                                                             if (auto self = weak.lock()) self->postTargetsDidChangeNotification();
                                                                         });
                                                                     });
    postTargetsDidChangeNotification();
}

void PUPBrowseForShareTargetsOperation::postTargetsDidChangeNotification() {
    if (!isExecuting() || isEnded()) return;
    auto directory = PUPShareTargetDirectory::current();
    auto weak = std::weak_ptr<PUPBrowseForShareTargetsOperation>(
        std::static_pointer_cast<PUPBrowseForShareTargetsOperation>(shared_from_this()));
    auto post = [weak](std::vector<OVKInstructor> instructors) {
        auto self = weak.lock();
        if (!self || !self->isExecuting() || self->isEnded()) return;
        vorn::Array targets;
        std::string names;
        for (const auto& instructor : instructors) {
            targets.emplace_back(pup_shareTargetWithInstructor(instructor).dictionaryRepresentation());
            names += (names.empty() ? "" : ", ") + instructor.displayName();
        }
        static const vorn::Logger log("com.quorvin.orvelle", "Operation");
        log.info("Share targets did change %{public}@", "[" + names + "]");
        self->postNotification(OVKShareTargetsDidChangeNotificationName, {{OVKShareTargetsUserInfoKey, targets}});
    };
    if (directory) directory->fetchActiveInstructorsWithCompletion(post);
    else post({});
}

void PUPBrowseForShareTargetsOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    vorn::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void PUPBrowseForShareTargetsOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPBrowseForShareTargetsOperation>(weak.lock());
        if (self && self->isExecuting() && !self->isEnded()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
