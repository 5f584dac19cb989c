#include "PUPSetCourseMascotAndColorOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPCourseIdentifierMetadataTracker.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKCoursePropertyRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPSetCourseMascotAndColorOperation)

bool PUPSetCourseMascotAndColorOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKSetCourseMascotAndColorRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPSetCourseMascotAndColorOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    const auto& r = static_cast<const OVKSetCourseMascotAndColorRequest&>(*request);
    auto& tracker = PUPCourseIdentifierMetadataTracker::sharedTracker();
    const auto course = r.courseIdentifier().value_or(RKMControlGroupIdentifier());
    if (r.courseIdentifier()) {
        auto marked = tracker.valueForKey(kPUPSetCourseMascotAndColorMarkerKey, course);
        if (marked && marked->asBool() && *marked->asBool())
            return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeMascotAndColorAlreadySet));
    }
    const auto& manager = context()->configurationManager();
    auto stored = r.courseIdentifier() ? manager->enrollmentRecordWithIdentifier(course) : nullptr;
    if (!stored) {
        auto name = r.courseIdentifier() ? course.stringValue() : std::string("courseIdentifier.stringValue");
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, name}}));
    }
    auto record = stored->copy();
    switch (record->type()) {
    case PUPControlGroupEnrollmentRecord::Managed: {
        auto metadata = manager->profileCourseConfigurationMetadataForCourseIdentifier(course).value_or(vorn::Dictionary());
        auto number = [&](const char* key) { return std::uint64_t(std::max<std::int64_t>(0, metadata.integer(key))); };
        if (number("mascotType") != r.mascotType() || number("colorType") != r.colorType()) {
            vorn::Dictionary values{{"mascotType", std::int64_t(r.mascotType())}, {"colorType", std::int64_t(r.colorType())}};
            if (!manager->setProfileCourseConfigurationMetadata(values, course))
                return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeCourseMetadataNotWritten));
        }
        break;
    }
    case PUPControlGroupEnrollmentRecord::AdHoc:
        if (record->groupMascotType() != r.mascotType() || record->groupColorType() != r.colorType()) {
            record->setGroupMascotType(r.mascotType());
            record->setGroupColorType(r.colorType());
            if (auto saved = manager->upsertEnrollmentRecord(record); !saved) return endOperationWithError(saved.error());
        }
        break;
    default:
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported));
    }
    tracker.setValue(true, kPUPSetCourseMascotAndColorMarkerKey, course);
    endOperationWithResultObject();
}
