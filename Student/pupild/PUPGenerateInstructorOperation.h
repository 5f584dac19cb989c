// Makes the instructor model of one active class session: who (its instructor
// user), in which course and with its photo. Queued on OrvelleKit's background
// queue; its work hops to the main thread. A failed photo fetch still gives the
// instructor, without an image.
//
//   auto op = std::make_shared<PUPGenerateInstructorOperation>(user, session, daemon);
//   ovk_backgroundQueue().addOperation(op);   // result: OVKInstructor
#pragma once

#include "OrvelleKit/OVKUser.h"
#include "Quendle/QNDOperation.h"
#include "Quendle/QNDTaskSession.h"

#include <memory>

class PUPDaemon;

class PUPGenerateInstructorOperation : public QNDOperation {
public:
    // The user and the session are required.
    PUPGenerateInstructorOperation(OVKUser instructorUser, std::shared_ptr<QNDTaskSession> session, std::weak_ptr<PUPDaemon> daemon);
    const OVKUser& instructorUser() const { return instructorUser_; }
    const std::shared_ptr<QNDTaskSession>& session() const { return session_; }
    void makeInstructor();

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    OVKUser instructorUser_;
    std::shared_ptr<QNDTaskSession> session_;
    std::weak_ptr<PUPDaemon> daemon_;
};
