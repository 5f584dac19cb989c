// Sharing and downloading between the student and a teacher over loopback
// HTTPS: links and files shared with a teacher's session, files outside the
// student's folder refused, a teacher gone, and a download offered in the
// accept-file dialog with its progress.
#include "OperationTestSupport.h"

#include "PUPBrowseForShareTargetsOperation.h"
#include "PUPDownloadResourcesOperation.h"
#include "PUPRemoteRequestPolicy.h"
#include "PUPShareOperation.h"
#include "PUPShareTargetDirectory.h"

#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKResourceHosting.h"
#include "OrvelleKit/OVKResourceRequests.h"
#include "OrvelleKit/OVKShowOpenDialogOperation.h"
#include "OrvelleKit/OVKShareTarget.h"

#include <fstream>

namespace {

using vorn::Dictionary;
using vorn::Value;

struct FakeDirectory : PUPShareTargetDirectory {
    std::vector<RKMControlGroupIdentifier> courses;
    std::set<std::string> sessions;
    std::vector<std::pair<std::string, Dictionary>> posts;
    std::vector<OVKInstructor> instructors;
    std::vector<RKMControlGroupIdentifier> activeCourseIdentifiers() const override { return courses; }
    bool postNotificationToSessionWithIdentifier(const RKMControlSessionIdentifier& id, const std::string& name, const Dictionary& info) override {
        if (!sessions.count(id.stringValue())) return false;
        posts.emplace_back(name, info);
        return true;
    }
    void fetchActiveInstructorsWithCompletion(std::function<void(std::vector<OVKInstructor>)> completion) override { completion(instructors); }
};

class SharingTest : public puptest::OperationFixture {
protected:
    std::shared_ptr<FakeDirectory> directory = std::make_shared<FakeDirectory>();
    std::shared_ptr<OVKIdentity> studentIdentity, teacherIdentity;
    std::string teacherSession;

    void SetUp() override {
        puptest::ConfigurationFixture::SetUp();
        OVKKeychainProvider::sharedProvider().reset();
        auto keychain = OVKKeychainProvider::sharedProvider().keychain();
        studentIdentity = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: ada"));
        teacherIdentity = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("leader: t1"));
        roster->identity = studentIdentity;
        roster->anchors = {teacherIdentity->certificate()};
        record = setRegime({PUPControlGroupEnrollmentRecord::SchoolRoster}).at(0);
        tokens->tokens.insert("S1");
        teacherSession = record->groupIdentifier().stringValue() + "@127.0.0.1:4711";
        directory->courses = {record->groupIdentifier()};
        directory->sessions = {teacherSession};
        PUPShareTargetDirectory::setCurrent(directory);
        OVKShowOpenDialogOperation::setSystemAlertService(alerts.service);
        std::filesystem::create_directories(root + "/users/student/Documents");
    }
    void TearDown() override {
        OVKShowOpenDialogOperation::setSystemAlertService(nullptr);
        PUPShareTargetDirectory::setCurrent({});
        OperationFixture::TearDown();
        OVKKeychainProvider::sharedProvider().reset();
    }
    std::shared_ptr<OVKShareRequest> share(std::vector<std::string> urls, std::string target = "") {
        auto r = std::make_shared<OVKShareRequest>();
        r->setCourseIdentifier(record->groupIdentifier());
        r->setTargetType("instructor");
        r->setTargetIdentifier(target.empty() ? teacherSession : target);
        r->setUrls(std::move(urls));
        r->setShareDescription("Homework");
        return r;
    }
    std::string studentFile(const std::string& name, const std::string& text) {
        std::string path = root + "/users/student/Documents/" + name;
        std::ofstream(path) << text;
        return ovk_fileURLWithPath(path);
    }
    std::shared_ptr<PUPTaskOperationContext> teacherContext() {
        PUPTaskOperationContext::Parameters p;
        p.configurationManager = manager;
        p.enrollmentRecord = record;
        p.tokenAuthenticator = tokens;
        p.sessionToken = "S1";
        p.sessionIdentifier = RKMControlSessionIdentifier::initWithString(teacherSession);
        return std::make_shared<PUPTaskOperationContext>(std::move(p));
    }
};

TEST_F(SharingTest, LinksOnly_OneNoticeEachAndNothingHosted) {
    auto op = start<PUPShareOperation>(share({"https://a.example/1?secret=1", "https://b.example/2"}));
    ASSERT_TRUE(finish(op));
    EXPECT_FALSE(op->error());
    ASSERT_EQ(directory->posts.size(), 2u);
    EXPECT_EQ(directory->posts[0].first, OVKStudentDidShareURLNotificationName);
    EXPECT_EQ(directory->posts[0].second.string(OVKSharedURLUserInfoKey), "https://a.example/1?secret=1");
    EXPECT_EQ(directory->posts[1].second.string(OVKSharedURLDisplayNameUserInfoKey), "Homework");
}

TEST_F(SharingTest, TargetGoneOrCourseInactive) {
    auto gone = start<PUPShareOperation>(share({"https://a.example/1"}, record->groupIdentifier().stringValue() + "@127.0.0.1:9"));
    ASSERT_TRUE(finish(gone));
    EXPECT_TRUE(gone->error()->is(OVKErrorDomain, OVKErrorCodeSessionNotConnected));
    directory->courses.clear();
    auto inactive = start<PUPShareOperation>(share({"https://a.example/1"}));
    ASSERT_TRUE(finish(inactive));
    EXPECT_TRUE(inactive->error()->is(OVKErrorDomain, OVKErrorCodeNotFound));
}

TEST_F(SharingTest, FilesOutsideTheStudentsFolderAreRefused) {
    std::filesystem::create_symlink("/etc/hostname", root + "/users/student/Documents/escape");
    std::filesystem::create_directories(root + "/users/other");
    std::ofstream(root + "/users/other/theirs.txt") << "x";
    for (const auto& url : {std::string("file:///etc/hostname"), ovk_fileURLWithPath(root + "/users/student/Documents/escape"),
                            ovk_fileURLWithPath(root + "/users/other/theirs.txt"),
                            ovk_fileURLWithPath(root + "/users/student/Documents/../../other/theirs.txt"),
                            ovk_fileURLWithPath(root + "/users/student/Documents")}) {
        std::optional<vorn::Error> error;
        EXPECT_FALSE(PUPShareOperation::validateRequest(share({url}), error)) << url;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->userInfo.string(kOVKInvalidParameterErrorKey), "request.urls");
    }
    EXPECT_TRUE(PUPRemoteRequestPolicy::refusalForRemoteRequest(*share({"https://a.example"}), std::nullopt));
}

TEST_F(SharingTest, LinksThenFiles_TheTeacherDownloadsOnceAndTheShareEnds) {
    auto op = start<PUPShareOperation>(share({"https://a.example/1", studentFile("essay.txt", "my essay")}));
    ASSERT_TRUE(loop.runUntil([&] { return directory->posts.size() == 2 || op->isEnded(); }, 20.0));
    ASSERT_FALSE(op->isEnded()) << (op->error() ? op->error()->description() : "");
    EXPECT_TRUE(directory->posts[0].second.find(OVKSharedURLUserInfoKey));
    const auto* resources = directory->posts[1].second.array(OVKSharedURLResourcesKey);
    ASSERT_TRUE(resources && resources->size() == 1);
    auto resource = *OVKResource::fromDictionary(*resources->front().asDictionary());
    EXPECT_EQ(resource.name, "essay.txt");

    // The same publication again tells the teacher nothing new.
    op->hostResourcesOperationDidPublishResources(*std::make_shared<OVKHostResourcesOperation>(OVKHostResourcesConfiguration{}, std::weak_ptr<OVKHostResourcesOperationDelegate>{}), {resource});
    EXPECT_EQ(directory->posts.size(), 2u);

    OVKURLSessionConfiguration teacher;
    teacher.clientIdentity = teacherIdentity;
    teacher.trustedAnchors = {studentIdentity->certificate()};
    teacher.verifyHostName = false;
    auto session = OVKURLSession::make(teacher);
    std::optional<OVKURLResponse> got;
    session->download(resource.url, [&](OVKURLResponse r) { got = std::move(r); });
    ASSERT_TRUE(loop.runUntil([&] { return got && op->isEnded(); }, 20.0));
    ASSERT_FALSE(got->error) << got->error->description();
    EXPECT_EQ(std::string(got->data.begin(), got->data.end()), "my essay");
    EXPECT_FALSE(op->error());
}

TEST_F(SharingTest, ShareTargetsNameTheTeachers) {
    OVKInstructor instructor;
    instructor.setSessionIdentifier(*RKMControlSessionIdentifier::initWithString(teacherSession));
    instructor.setDisplayName("Ms Smith");
    instructor.setCourseName("Maths");
    auto target = pup_shareTargetWithInstructor(instructor);
    EXPECT_EQ(target.identifier, teacherSession);
    EXPECT_EQ(target.courseIdentifier, record->groupIdentifier().stringValue());
    EXPECT_TRUE(target.instructor && target.supportsFileURLs && !target.group && !target.course);
}

TEST_F(SharingTest, Download_ProgressLeavesRoomForTheDialogAndOtherHostsAreRefused) {
    auto server = *OVKResourceServer::start({teacherIdentity, {studentIdentity->certificate()}, "127.0.0.1", 0});
    server->addData("/k/notes.txt", vorn::Data{'h', 'i'});
    auto request = std::make_shared<OVKDownloadResourcesRequest>();
    request->setCourseIdentifier(record->groupIdentifier());
    request->setResources({Value(OVKResource{server->baseURL() + "/k/notes.txt", "notes.txt", 2}.dictionaryValue())});
    request->setOpenAfterDownloadCompletes(true);
    auto op = std::make_shared<PUPDownloadResourcesOperation>(request, teacherContext(), delegate);
    std::int64_t total = 0;
    op->addTarget(op, [&](QNDOperation& o) { total = std::max(total, o.totalUnitCount()); }, QNDOperationEventProgress);
    delegate->queue->addOperation(op);
    ASSERT_TRUE(loop.runUntil([&] { return !alerts.service->liveAlerts().empty() || op->isEnded(); }, 20.0));
    ASSERT_FALSE(op->isEnded()) << op->error()->description();
    EXPECT_EQ(total, 105);
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertDefaultResponse));
    ASSERT_TRUE(finish(op));
    ASSERT_FALSE(op->error()) << op->error()->description();
    EXPECT_EQ(op->completedUnitCount(), op->totalUnitCount());
    auto result = std::dynamic_pointer_cast<OVKDownloadResourcesResultObject>(op->resultObject());
    ASSERT_TRUE(result && result->resourceFileURLs().size() == 1);
    auto path = *ovk_pathFromFileURL(result->resourceFileURLs()[0]);
    EXPECT_EQ(path.rfind(root + "/users/student/Downloads/", 0), 0u) << path;

    request->setResources({Value(OVKResource{"https://example.org/k/notes.txt", "notes.txt", 2}.dictionaryValue())});
    auto refused = std::make_shared<PUPDownloadResourcesOperation>(request, teacherContext(), delegate);
    delegate->queue->addOperation(refused);
    ASSERT_TRUE(finish(refused));
    EXPECT_EQ(refused->error()->userInfo.string(kOVKInvalidParameterErrorKey), "request.resources");
    EXPECT_EQ(server->connectionCount(), 1u);
    server->stop();
}

}  // namespace
