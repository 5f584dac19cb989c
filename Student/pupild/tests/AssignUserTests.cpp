// Assigning users at the login window against a scripted login service on the
// manual clock, logging out, and last login dates from the multi-user manager.
#include "JoiningTestSupport.h"

#include "PUPAssignUserOperation.h"
#include "PUPDaemon.h"
#include "PUPRemoteRequestPolicy.h"
#include "PUPFetchLastLoginDateOperation.h"
#include "PUPLogOutUserOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/FileUtilities.h"
#include "Lobby/LYLoginController.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchLastLoginDateRequest.h"
#include "OrvelleKit/RKMAssignUserRequest.h"
#include "OrvelleKit/RKMLogOutUserRequest.h"
#include "Quendle/QNDError.h"
#include "Users/UMUserManagerService.h"
#include "Users/UMUserManagerState.h"

namespace {

using vorn::Dictionary;

// Fails the first `failures` calls with LYError 8, then succeeds; the completion comes at once.
struct ScriptedLoginService : LYLoginController {
    struct Call {
        std::optional<std::string> user;
        std::optional<std::int64_t> classID;
        bool password = false;
    };
    int failures = 0;
    std::vector<Call> calls;
    void chooseUserWithIdentifier(const std::optional<std::string>& user, std::optional<std::int64_t> classID,
                                  const vorn::SecretData* password, std::function<void(std::optional<vorn::Error>)> completion) override {
        calls.push_back({user, classID, password != nullptr});
        if (failures > 0) {
            --failures;
            return completion(vorn::Error("LYErrorDomain", 8));
        }
        completion(std::nullopt);
    }
};

class AssignUserTest : public puptest::JoiningFixture {
protected:
    std::shared_ptr<ScriptedLoginService> login = std::make_shared<ScriptedLoginService>();
    std::shared_ptr<vorn::UMUserManagerService> users;
    static constexpr std::int64_t kBeacon = 1;

    void SetUp() override {
        JoiningFixture::SetUp();
        LYLoginController::setSharedController(login);
        setRegime({PUPControlGroupEnrollmentRecord::Type::Managed});
        auto profile = *manager->profileConfiguration();
        vorn::Array profileUsers = *profile.array(kOVKEDUUsersKey);
        Dictionary ada = *profileUsers[0].asDictionary();
        ada.set(kOVKEDUUserImageURLKey, "https://photos.school.example/ada.png");
        profileUsers[0] = vorn::Value(ada);
        profile.set(kOVKEDUUsersKey, vorn::Value(profileUsers));
        ASSERT_TRUE(manager->systemStore()->pup_setPlistObject(vorn::Value(profile), "/Library/StudentConfiguration.plist"));
        users = std::make_shared<vorn::UMUserManagerService>(
            std::make_shared<vorn::UMUserManagerState>(vorn::UMUserManagerState::defaultPath()));
        vorn::UMUser window;
        window.uid = 400;
        window.name = "loginwindow";
        window.isLoginUser = true;
        ASSERT_TRUE(users->addUser(window));
        ASSERT_TRUE(users->setCurrentUser(400));
        ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSScreenBlankedKey, std::int64_t(1)}}));
    }
    void TearDown() override {
        LYLoginController::setSharedController(nullptr);
        JoiningFixture::TearDown();
    }

    std::shared_ptr<RKMAssignUserRequest> assign(std::optional<std::string> user = "s1") {
        auto request = std::make_shared<RKMAssignUserRequest>();
        request->setUserIdentifier(std::move(user));
        request->setGroupID(kBeacon);
        request->setDisplayName("Sam New");
        request->setQuorvinID("sam@school.example");
        request->setPassword("hunter2");
        request->setEnrolledGroupIdentifiers({RKMControlGroupIdentifier(puptest::kRegimeOrganization, 1)});
        return request;
    }
    std::shared_ptr<PUPAssignUserOperation> start(std::shared_ptr<RKMAssignUserRequest> request) {
        auto operation = std::make_shared<PUPAssignUserOperation>(std::move(request), context(), delegate);
        queue.addOperation(operation);
        loop.runUntil([&] { return !login->calls.empty() || operation->isEnded(); }, 10.0);
        return operation;
    }
    bool screenUndimmed() { return vorn::DSDeviceState::read().number(vorn::kDSScreenBlankedKey) == 0; }
    const vorn::Dictionary* enrolled() {
        static vorn::Dictionary table;
        table = manager->auxiliaryEnrolledGroupsByUserIdentifier();
        return &table;
    }
};

TEST_F(AssignUserTest, AnAuxiliaryUserFailingFiveTimesSucceedsAfterFiveSecondsUndimmed) {
    login->failures = 5;
    auto operation = start(assign());
    ASSERT_EQ(login->calls.size(), 1u);
    for (int second = 1; second <= 4; ++second) {
        loop.advanceBy(1.0);
        EXPECT_EQ(login->calls.size(), std::size_t(second + 1));
        EXPECT_FALSE(operation->isEnded());
    }
    loop.advanceBy(1.0);
    loop.runUntil([&] { return operation->isEnded(); }, 5.0);
    ASSERT_TRUE(operation->isEnded());
    EXPECT_EQ(operation->error(), std::nullopt);
    EXPECT_EQ(login->calls.size(), 6u);
    EXPECT_EQ(login->calls[0].user, "s1");
    EXPECT_EQ(login->calls[0].classID, kBeacon);
    EXPECT_TRUE(login->calls[0].password);
    EXPECT_TRUE(screenUndimmed());

    const auto auxiliary = manager->auxiliaryUsersByIdentifier();
    const auto* stored = auxiliary.dictionary("s1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (Dictionary{{kOVKEDUUserIdentifierKey, "s1"},
                                   {kOVKEDUUserNameKey, "Sam New"},
                                   {kOVKEDUUserQuorvinIDKey, "sam@school.example"},
                                   {"isAuxilary", true}}));
    EXPECT_TRUE(enrolled()->array("s1"));
    // The password is nowhere on disk.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        auto bytes = vorn::readFile(entry.path().string());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("hunter2"), std::string::npos) << entry.path();
    }
}

TEST_F(AssignUserTest, AProfileUserGetsOneCallAndItsGroupsButNoAuxiliaryEntry) {
    login->failures = 1;
    auto request = assign("ada");
    request->setDisplayName(std::nullopt);
    request->setGroupID(77);  // no class of the profile: goes as none
    auto operation = start(request);
    loop.runUntil([&] { return operation->isEnded(); }, 5.0);
    loop.advanceBy(3.0);
    EXPECT_EQ(operation->error(), vorn::Error("LYErrorDomain", 8));
    ASSERT_EQ(login->calls.size(), 1u);
    EXPECT_EQ(login->calls[0].classID, std::nullopt);
    EXPECT_TRUE(manager->auxiliaryUsersByIdentifier().empty());
    EXPECT_TRUE(enrolled()->array("ada"));
    EXPECT_FALSE(screenUndimmed());
}

TEST_F(AssignUserTest, RefusalsWriteNothingAndCallNobody) {
    auto noAccount = assign();
    noAccount->setQuorvinID(std::nullopt);
    auto refused = start(noAccount);
    loop.runUntil([&] { return refused->isEnded(); }, 5.0);
    EXPECT_EQ(refused->error(),
              OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoStudentDisplayName, {{kOVKInvalidIdentifierErrorKey, "s1"}}));

    // Outside the login window the auxiliary users are not the daemon's to write.
    vorn::UMUser student;
    student.uid = 501;
    student.name = "ada";
    ASSERT_TRUE(users->addUser(student));
    ASSERT_TRUE(users->setCurrentUser(501));
    auto outside = start(assign());
    loop.runUntil([&] { return outside->isEnded(); }, 5.0);
    EXPECT_EQ(outside->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotStored));

    EXPECT_TRUE(login->calls.empty());
    EXPECT_TRUE(manager->auxiliaryUsersByIdentifier().empty());
    EXPECT_TRUE(enrolled()->empty());
}

TEST_F(AssignUserTest, CancellingDuringRetriesEndsAtOnceAndCallsNoMore) {
    login->failures = 10;
    auto operation = start(assign());
    loop.advanceBy(1.0);
    ASSERT_EQ(login->calls.size(), 2u);
    operation->cancel();
    loop.runUntil([&] { return operation->isEnded(); }, 5.0);
    EXPECT_EQ(operation->error(), QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    loop.advanceBy(5.0);
    EXPECT_EQ(login->calls.size(), 2u);
}

TEST_F(AssignUserTest, WithoutAUserTheLoginWindowChoosesAndTheActiveStudentIsCleared3sLater) {
    auto daemon = makeDaemon();
    manager->setActiveUserIdentifier("ada");
    auto parameters = PUPTaskOperationContext::Parameters{};
    parameters.configurationManager = manager;
    parameters.configurationInterface = std::weak_ptr<OVKPupilDaemonKIPInterface>(daemon);
    login->failures = 1;
    auto operation = std::make_shared<PUPAssignUserOperation>(assign(std::nullopt),
                                                              std::make_shared<PUPTaskOperationContext>(std::move(parameters)), delegate);
    queue.addOperation(operation);
    loop.runUntil([&] { return operation->isEnded(); }, 5.0);
    // No retries without a user, and nothing written.
    EXPECT_EQ(operation->error(), vorn::Error("LYErrorDomain", 8));
    ASSERT_EQ(login->calls.size(), 1u);
    EXPECT_EQ(login->calls[0].user, std::nullopt);
    EXPECT_TRUE(manager->auxiliaryUsersByIdentifier().empty());
    loop.advanceBy(2.9);
    EXPECT_EQ(manager->activeUserIdentifier(), "ada");
    loop.advanceBy(0.2);
    loop.runUntilIdle();
    EXPECT_EQ(manager->activeUserIdentifier(), std::nullopt);
}

TEST_F(AssignUserTest, OnlyHttpsImageURLsOnTheProfilesPhotoHostsAreKept) {
    struct Case {
        const char* url;
        bool kept;
    };
    const Case cases[] = {
        {"https://photos.school.example/sam.png", true},
        {"http://photos.school.example/sam.png", false},
        {"https://evil.example/sam.png", false},
        {"file:///etc/shadow", false},
        {"https://user@photos.school.example/sam.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = assign();
        request->setImageURL(std::string(c.url));
        request->setFullScreenImageURL(std::string(c.url));
        auto operation = start(request);
        loop.runUntil([&] { return operation->isEnded(); }, 5.0);
        ASSERT_EQ(operation->error(), std::nullopt);
        const auto auxiliary = manager->auxiliaryUsersByIdentifier();
        const auto* stored = auxiliary.dictionary("s1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->contains(kOVKEDUUserImageURLKey), c.kept);
        EXPECT_EQ(stored->contains(kOVKEDUUserFullScreenImageURLKey), c.kept);
    }
}

TEST_F(AssignUserTest, ATeachersAssignNamesTheCoursesItEnrollsIn) {
    // The dispatch's course rule sees the enrolled groups: another course's teacher is refused.
    auto named = PUPRemoteRequestPolicy::coursesNamedByRequest(*assign());
    EXPECT_EQ(named, (std::set<RKMControlGroupIdentifier>{RKMControlGroupIdentifier(puptest::kRegimeOrganization, 1)}));
}

TEST_F(AssignUserTest, LogOutNeedsALoggedInUserAndRequestsAreChecked) {
    loginState = 3;
    auto logout = run<PUPLogOutUserOperation>(std::make_shared<RKMLogOutUserRequest>());
    EXPECT_EQ(logout->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoLoggedInUser));

    std::optional<vorn::Error> error;
    EXPECT_FALSE(PUPLogOutUserOperation::validateRequest(assign(), error));
    EXPECT_EQ(error, QNDInvalidParameterError("request"));
    EXPECT_FALSE(PUPAssignUserOperation::validateRequest(std::make_shared<RKMLogOutUserRequest>(), error));
    EXPECT_EQ(error, QNDInvalidParameterError("request"));
    EXPECT_FALSE(PUPFetchLastLoginDateOperation::validateRequest(std::make_shared<OVKFetchLastLoginDateRequest>(), error));
    EXPECT_EQ(error, QNDInvalidParameterError("request.quorvinIDs"));
}

TEST_F(AssignUserTest, LastLoginDatesLeaveOutUnknownAccountsAndThoseWhoNeverSignedIn) {
    vorn::UMUser ada;
    ada.uid = 501;
    ada.name = "ada";
    ada.lastLoginDate = vorn::Date::fromUnixTime(1'800'000'000);
    vorn::UMUser bob;
    bob.uid = 502;
    bob.name = "bob";
    ASSERT_TRUE(users->addUser(ada));
    ASSERT_TRUE(users->addUser(bob));
    auto ovk = std::make_shared<OVKFetchLastLoginDateRequest>();
    ovk->setQuorvinIDs(std::vector<std::string>{"ada", "bob", "carol"});
    auto answered = run<PUPFetchLastLoginDateOperation>(ovk);
    auto result = std::dynamic_pointer_cast<OVKFetchLastLoginDateResultObject>(answered->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->datesByQuorvinID(), (Dictionary{{"ada", vorn::Date::fromUnixTime(1'800'000'000)}}));

    auto rkm = std::make_shared<RKMFetchLastLoginDateRequest>();
    rkm->setQuorvinIDs(std::vector<std::string>{"ada"});
    EXPECT_TRUE(std::dynamic_pointer_cast<RKMFetchLastLoginDateResultObject>(run<PUPFetchLastLoginDateOperation>(rkm)->resultObject()));
}

}  // namespace
