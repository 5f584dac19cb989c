#include "PUPGenerateInstructorOperation.h"

#include "PUPDaemon.h"
#include "PUPUserAdditions.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKInstructor.h"
#include "Quendle/QNDError.h"

PUPGenerateInstructorOperation::PUPGenerateInstructorOperation(OVKUser instructorUser, std::shared_ptr<QNDTaskSession> session,
                                                               std::weak_ptr<PUPDaemon> daemon)
    : instructorUser_(std::move(instructorUser)), session_(std::move(session)), daemon_(std::move(daemon)) {
    VORN_PARAMETER_ASSERT_NAMED(session_, "session");
    setName("PUPGenerateInstructorOperation");
}

void PUPGenerateInstructorOperation::main() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPGenerateInstructorOperation>(weak.lock())) self->makeInstructor();
    });
}

void PUPGenerateInstructorOperation::makeInstructor() {
    VORN_ASSERT_MAIN_THREAD();
    auto daemon = daemon_.lock();
    auto identifier = daemon ? daemon->identifierForSession(*session_) : std::nullopt;
    if (!identifier) {
        endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidSessionIdentifier,
                                                          {{kOVKSessionIdentifierStringErrorKey, "<nil>"}}));
        return;
    }
    auto manager = daemon->configurationManager();
    auto record = manager->enrollmentRecordWithIdentifier(identifier->groupIdentifier());
    if (!record) {
        endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidSessionIdentifier,
                                                          {{kOVKSessionIdentifierStringErrorKey, identifier->stringValue()}}));
        return;
    }
    std::weak_ptr<PUPGenerateInstructorOperation> weak = std::static_pointer_cast<PUPGenerateInstructorOperation>(shared_from_this());
    PUPUserAdditions::fetchImageData(
        instructorUser_, manager,
        [weak, identifier = *identifier, courseName = record->groupName()](std::optional<vorn::Data> data,
                                                                            std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self || !self->isExecuting()) return;
            if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
            if (error) {
                static const vorn::Logger log("com.quorvin.orvelle", "General");
                log.error("%{public}@: Failed to fetch image data for instructor with identifier %{public}@. Error: %{public}@",
                          std::string("PUPGenerateInstructorOperation"), self->instructorUser_.userIdentifier(),
                          error->description());
                data.reset();
            }
            auto instructor = std::make_shared<OVKInstructor>();
            instructor->setSessionIdentifier(identifier);
            instructor->setUserIdentifier(self->instructorUser_.userIdentifier());
            instructor->setDisplayName(self->instructorUser_.displayName());
            instructor->setCourseName(courseName);
            instructor->setImageData(std::move(data));
            self->endOperationWithResultObject(instructor);
        });
}
