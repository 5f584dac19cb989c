// A settings pane against a scripted daemon: a task server on Quendle's
// loopback transport that answers each request class with what the test
// sets, a fresh root and defaults, the manual clock.
#pragma once

#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKConfigurationRequests.h"
#include "OrvelleKit/OVKCourseInvitationRequests.h"
#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeResultObject.h"
#include "OrvelleKit/OVKPupilDaemonProxy.h"
#include "OrvelleSettingsViewController.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDLoopbackTransport.h"
#include "Quendle/QNDTaskOperation.h"
#include "Quendle/QNDTaskServer.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace settings_test {

struct Reply {
    std::shared_ptr<vorn::Coding> result;
    std::optional<vorn::Error> error;
    bool stayOpen = false;  // runs until cancelled (a browse); the test posts its notifications
};

class ScriptedOperation : public QNDTaskOperation {
public:
    ScriptedOperation(std::shared_ptr<vorn::Coding> request, Reply reply) : QNDTaskOperation(std::move(request)), reply_(std::move(reply)) {}
    bool isAsynchronous() const override { return true; }
    void main() override {
        if (reply_.stayOpen) return;
        if (reply_.error) endOperationWithError(*reply_.error);
        else endOperationWithResultObject(reply_.result);
    }
    void cancel() override {
        QNDTaskOperation::cancel();
        if (reply_.stayOpen) endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
    }

private:
    Reply reply_;
};

// Answers requests by class name; an unscripted request ends without a result.
class ScriptedDaemon : public QNDTaskServerDelegate, public std::enable_shared_from_this<ScriptedDaemon> {
public:
    std::map<std::string, std::function<Reply(const vorn::Coding&)>> replies;
    std::vector<std::shared_ptr<vorn::Coding>> received;
    std::vector<std::shared_ptr<ScriptedOperation>> open;  // those that stay open
    std::shared_ptr<QNDTaskServer> server = QNDTaskServer::make();
    QNDOperationQueue queue{"scripted-daemon"};

    void start() {
        server->setDelegate(weak_from_this());
        server->setRequestClasses(OVKRequest::registeredClasses());
    }
    std::shared_ptr<QNDTransport> connectClient() {
        auto [client, serverEnd] = QNDLoopbackTransport::makePair();
        server->connectWithClientTransport(serverEnd);
        return client;
    }
    int count(const std::string& className) const {
        int n = 0;
        for (const auto& r : received) n += r->className() == className;
        return n;
    }
    template <class T> std::shared_ptr<T> last() const {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (auto t = std::dynamic_pointer_cast<T>(*it)) return t;
        return nullptr;
    }
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>&) override {
        received.push_back(request);
        Reply reply;
        if (auto it = replies.find(request->className()); it != replies.end()) reply = it->second(*request);
        auto operation = std::make_shared<ScriptedOperation>(request, reply);
        if (reply.stayOpen) open.push_back(operation);
        return operation;
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& operation) override {
        queue.addOperation(operation);
    }
};

inline std::shared_ptr<OVKFeaturePermissionResultObject> permission(std::uint64_t value, bool modifiable) {
    auto p = std::make_shared<OVKFeaturePermissionResultObject>();
    p->setPermission(value);
    p->setModifiable(modifiable);
    return p;
}

class SettingsPaneTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop};
    std::string root;
    std::shared_ptr<vorn::UserDefaults> defaults;
    std::shared_ptr<ScriptedDaemon> daemon = std::make_shared<ScriptedDaemon>();

    std::uint64_t type = 0;
    std::optional<vorn::Dictionary> adHoc;
    std::optional<OVKFeaturePermissionsByFeature> permissions;
    std::vector<std::shared_ptr<OVKCourse>> courses;
    std::vector<std::shared_ptr<OVKCourseInvitation>> invitations;
    std::vector<std::string> accepted;

    void SetUp() override {
        char pattern[] = "/tmp/orvelle-settings-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        defaults = *vorn::UserDefaults::make("com.quorvin.Preferences", root + "/prefs");
        vorn::UserDefaults::setStandardUserDefaults(defaults);
        setSupervised(true);
        daemon->start();
        // Whatever daemon runs at the time (a test may restart it).
        OVKPupilDaemonProxy::setTransportProvider([this]() -> std::shared_ptr<QNDTransport> { return daemon->connectClient(); });
        daemon->replies["OVKFetchConfigurationTypeRequest"] = [this](const vorn::Coding&) {
            auto r = std::make_shared<OVKFetchConfigurationTypeResultObject>();
            r->setConfigurationType(type);
            return Reply{r, {}};
        };
        daemon->replies["OVKFetchAdHocConfigurationRequest"] = [this](const vorn::Coding&) {
            auto r = std::make_shared<OVKFetchAdHocConfigurationResultObject>();
            if (adHoc) r->setConfiguration(*adHoc);
            return Reply{r, {}};
        };
        daemon->replies["OVKFetchCoursePermissionsRequest"] = [this](const vorn::Coding&) {
            if (!permissions) return Reply{nullptr, QNDErrorWithCodeAndUserInfo(5)};
            auto r = std::make_shared<OVKFetchCoursePermissionsResultObject>();
            // A copy: the pane changes its objects in place.
            OVKFeaturePermissionsByFeature copy;
            for (const auto& [k, v] : *permissions) copy[k] = permission(v->permission(), v->isModifiable());
            r->setPermissionsByFeature(copy);
            return Reply{r, {}};
        };
        daemon->replies["OVKFetchCourseInvitationsRequest"] = [this](const vorn::Coding&) {
            auto r = std::make_shared<OVKFetchCourseInvitationsResultObject>();
            r->setCourseInvitations(invitations);
            r->setAcceptedInvitationIdentifiers(accepted);
            return Reply{r, {}};
        };
        daemon->replies["OVKBrowseForCourseInvitationsRequest"] = [](const vorn::Coding&) { return Reply{nullptr, {}, true}; };
        daemon->replies["OVKFetchCoursesRequest"] = [this](const vorn::Coding&) {
            auto r = std::make_shared<OVKFetchCoursesResultObject>();
            r->setCourses(courses);
            return Reply{r, {}};
        };
    }
    void TearDown() override {
        OVKPupilDaemonProxy::setTransportProvider(nullptr);
        vorn::UserDefaults::setStandardUserDefaults(nullptr);
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    static void setSupervised(bool supervised) { ASSERT_TRUE(vorn::MCProfileConnection::sharedConnection().setSupervised(supervised)); }

    static std::shared_ptr<OVKCourse> course(const std::string& name, int suffix) {
        char id[64];
        std::snprintf(id, sizeof id, "5C2F1B7A-1111-4222-8333-%012d:%04X", suffix, suffix);
        auto group = RKMControlGroupIdentifier::initWithString(id);
        auto c = std::make_shared<OVKCourse>(*group, OVKCourseTypeAdHoc);
        c->setCourseName(name);
        c->setStudentCredentialsAreValid(true);
        return c;
    }

    static std::shared_ptr<OVKCourseInvitation> invitation(const std::string& name, int suffix) {
        auto i = std::make_shared<OVKCourseInvitation>();
        i->setCourseIdentifier(course(name, suffix)->identifier());
        i->setCourseName(name);
        i->setInstructorName("Ms. Rivera");
        return i;
    }

    // Group names and row titles, in order: "[Classes]" for a group, "Biology" for a row.
    static std::vector<std::string> layout(OrvelleSettingsViewController& pane) {
        std::vector<std::string> out;
        for (const auto& s : pane.specifiers()) {
            if (!s->isGroup()) out.push_back(s->name().empty() ? s->identifier() : s->name());
            else out.push_back("[" + s->name() + "]");
        }
        return out;
    }
};

}  // namespace settings_test
