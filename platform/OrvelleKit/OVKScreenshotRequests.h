// Screen observation's requests: one screenshot no larger than maxWidth x
// maxHeight pixels (usesPixels NO is taken as pixels all the same), and which
// teachers are observing in which course.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class RKMFetchScreenshotRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMFetchScreenshotRequest,
        (std::int64_t, maxWidth, setMaxWidth),
        (std::int64_t, maxHeight, setMaxHeight),
        (bool, usesPixels, setUsesPixels))
};
OVK_REGISTER_REQUEST(RKMFetchScreenshotRequest)

class RKMFetchScreenshotResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(RKMFetchScreenshotResultObject, (vorn::Data, imageData, setImageData))
    static std::shared_ptr<RKMFetchScreenshotResultObject> make(vorn::Data data) {
        auto result = std::make_shared<RKMFetchScreenshotResultObject>();
        result->setImageData(std::move(data));
        return result;
    }
};
OVK_REGISTER_RESULT(RKMFetchScreenshotResultObject)

class OVKFetchScreenObserversRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchScreenObserversRequest)
};
OVK_REGISTER_REQUEST(OVKFetchScreenObserversRequest)

class OVKFetchScreenObserversResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchScreenObserversResultObject,
        (vorn::Dictionary, observingInstructorIdentifiersByCourseCourseIdentifiers,
         setObservingInstructorIdentifiersByCourseCourseIdentifiers))
};
OVK_REGISTER_RESULT(OVKFetchScreenObserversResultObject)
