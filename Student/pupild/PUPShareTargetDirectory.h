// What sharing needs of the daemon: the courses with a teacher connected, the
// teachers themselves, and a way to tell one teacher's session something.
// The daemon is the directory; PUPShareTargetDirectory::current() answers it.
#pragma once

#include "OrvelleKit/OVKInstructor.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <vector>

class PUPShareTargetDirectory {
public:
    virtual ~PUPShareTargetDirectory() = default;
    virtual std::vector<RKMControlGroupIdentifier> activeCourseIdentifiers() const = 0;
    // False when no connected session has the identifier.
    virtual bool postNotificationToSessionWithIdentifier(const RKMControlSessionIdentifier& identifier, const std::string& name,
                                                         const vorn::Dictionary& userInfo) = 0;
    virtual void fetchActiveInstructorsWithCompletion(std::function<void(std::vector<OVKInstructor>)> completion) = 0;

    // The one set with setCurrent, else the shared daemon.
    static std::shared_ptr<PUPShareTargetDirectory> current();
    static void setCurrent(std::weak_ptr<PUPShareTargetDirectory> directory);
};
