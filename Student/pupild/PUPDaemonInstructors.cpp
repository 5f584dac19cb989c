// The daemon's active instructors: one per exposable class session, and their
// instructor models made on OrvelleKit's background queue.
#include "PUPDaemon.h"

#include "PUPGenerateInstructorOperation.h"

#include "Foundation/BlockOperation.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKHelpers.h"

PUPMapTable<std::shared_ptr<QNDTaskSession>, OVKUser> PUPDaemon::activeInstructorUsersBySession() const {
    PUPMapTable<std::shared_ptr<QNDTaskSession>, OVKUser> table;
    for (const auto& session : exposableClientSessions()) {
        auto identifier = identifierForSession(*session);
        if (!identifier) continue;
        auto record = configurationManager_->enrollmentRecordWithIdentifier(identifier->groupIdentifier());
        if (!record) continue;
        // Only the identifier checked against the session's certificate names an instructor of the record.
        std::optional<OVKUser> instructor;
        if (auto checked = instructorIdentifierForSession(*session)) {
            const auto& instructors = record->instructorsByIdentifier();
            if (auto it = instructors.find(*checked); it != instructors.end()) instructor = it->second;
        }
        if (!instructor)
            instructor = OVKUser::initWithDictionary({{kOVKAdHocConfigurationStudentIdentifierKey, identifier->stringValue()},
                                                      {kOVKAdHocConfigurationStudentDisplayNameKey, OVKLocalizedString("Teacher")}});
        if (instructor && !instructor->displayName().empty()) table.emplace_back(session, std::move(*instructor));
    }
    return table;
}

std::vector<OVKUser> PUPDaemon::activeInstructorUsers() const {
    std::vector<OVKUser> users;
    for (auto& [session, user] : activeInstructorUsersBySession()) users.push_back(std::move(user));
    return users;
}

void PUPDaemon::fetchActiveInstructorsWithCompletion(std::function<void(std::vector<std::shared_ptr<OVKInstructor>>)> completion) {
    if (!completion) return;
    std::vector<std::shared_ptr<PUPGenerateInstructorOperation>> operations;
    pup_enumerateKeysAndObjectsUsingBlock<std::shared_ptr<QNDTaskSession>, OVKUser>(
        activeInstructorUsersBySession(), [&](const std::shared_ptr<QNDTaskSession>& session, const OVKUser& user, bool&) {
            operations.push_back(std::make_shared<PUPGenerateInstructorOperation>(user, session, weak_from_this()));
        });
    std::vector<std::shared_ptr<vorn::Operation>> queued(operations.begin(), operations.end());
    auto collect = std::make_shared<vorn::BlockOperation>([operations, completion = std::move(completion), weak = weak_from_this()] {
        static const vorn::Logger log("com.quorvin.orvelle", "General");
        std::vector<std::shared_ptr<OVKInstructor>> instructors;
        for (const auto& operation : operations) {
            if (auto instructor = std::dynamic_pointer_cast<OVKInstructor>(operation->resultObject())) {
                instructors.push_back(std::move(instructor));
                continue;
            }
            auto self = weak.lock();
            auto identifier = self ? self->identifierForSession(*operation->session()) : std::nullopt;
            log.error("Failed to generate instructor for instructor identifier %{public}@, session %{public}@. Error: %{public}@",
                      operation->instructorUser().userIdentifier(), identifier ? identifier->stringValue() : std::string("<nil>"),
                      operation->error() ? operation->error()->description() : std::string("<nil>"));
        }
        completion(std::move(instructors));
    });
    for (const auto& operation : queued) collect->addDependency(operation);
    ovk_backgroundQueue().addOperations(queued, false);
    operationQueue_->addOperation(collect);
}

void PUPDaemon::fetchActiveInstructorsWithCompletion(std::function<void(std::vector<OVKInstructor>)> completion) {
    if (!completion) return;
    fetchActiveInstructorsWithCompletion(
        std::function<void(std::vector<std::shared_ptr<OVKInstructor>>)>([completion = std::move(completion)](auto models) {
            std::vector<OVKInstructor> instructors;
            for (const auto& model : models) instructors.push_back(*model);
            completion(std::move(instructors));
        }));
}
