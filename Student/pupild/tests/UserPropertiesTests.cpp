// The course users' property and photo operations over a joined ad-hoc course
// (a student and one instructor), and the request diff the Me card pass uses.
#include "JoiningTestSupport.h"

#include "PUPDevicePropertyObserver.h"
#include "PUPFetchMeCardOperation.h"
#include "PUPFetchUserImageOperation.h"
#include "PUPJoinControlGroupOperation.h"
#include "PUPMeCardFollower.h"
#include "PUPSetUserImageOperation.h"
#include "PUPSetUserPropertiesOperation.h"
#include "PUPUserAdditions.h"

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchMeCardRequest.h"
#include "OrvelleKit/OVKFetchUserImageRequest.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKSetUserImageRequest.h"
#include "OrvelleKit/OVKSetUserPropertiesRequest.h"

namespace {

using puptest::kJoinOrganization;
using vorn::Dictionary;

class UserPropertiesTest : public puptest::JoiningFixture {
protected:
    RKMControlGroupIdentifier course{kJoinOrganization, 7};
    std::string student;
    std::string instructor;
    std::vector<vorn::Notification> posted;
    vorn::NotificationCenter::ObserverToken token;

    void SetUp() override {
        JoiningFixture::SetUp();
        manager = makeManager(false);  // photos in the user's image folder
        enableAdHoc();
        auto join = run<PUPJoinControlGroupOperation>(joinRequest(course, {teacherCertificate()}));
        ASSERT_EQ(join->error(), std::nullopt);
        auto record = manager->enrollmentRecordWithIdentifier(course);
        ASSERT_TRUE(record && record->groupUser());
        ASSERT_EQ(record->instructorsByIdentifier().size(), 1u);
        student = record->groupUser()->userIdentifier();
        instructor = record->instructorsByIdentifier().begin()->first;
        token = vorn::NotificationCenter::defaultCenter().addObserver(
            PUPUserPropertiesDidChangeNotificationName, nullptr, [this](const vorn::Notification& n) { posted.push_back(n); });
    }
    void TearDown() override {
        vorn::NotificationCenter::defaultCenter().removeObserver(token);
        JoiningFixture::TearDown();
    }

    std::shared_ptr<OVKSetUserPropertiesRequest> properties(const std::string& user) {
        auto request = std::make_shared<OVKSetUserPropertiesRequest>();
        request->setCourseIdentifier(course);
        request->setUserIdentifier(user);
        return request;
    }
    OVKUser stored(const std::string& user) {
        auto record = manager->enrollmentRecordWithIdentifier(course);
        return user == student ? *record->groupUser() : record->instructorsByIdentifier().at(user);
    }
    std::optional<vorn::Data> image(const std::string& identifier) {
        auto data = manager->userImageDataWithIdentifier(identifier);
        return data ? *data : std::nullopt;
    }
};

template <class Operation> std::optional<vorn::Error> validation(std::shared_ptr<vorn::Coding> request) {
    std::optional<vorn::Error> error;
    EXPECT_FALSE(Operation::validateRequest(request, error));
    return error;
}

TEST_F(UserPropertiesTest, RequestsAreValidatedInTheirOrder) {
    auto noUser = properties(student);
    noUser->setUserIdentifier(std::nullopt);
    noUser->setCourseIdentifier(std::nullopt);
    EXPECT_EQ(validation<PUPSetUserPropertiesOperation>(noUser), OVKInvalidParameterError("request.userIdentifier"));
    auto noCourse = properties(student);
    noCourse->setCourseIdentifier(std::nullopt);
    EXPECT_EQ(validation<PUPSetUserPropertiesOperation>(noCourse), OVKInvalidParameterError("request.courseIdentifier"));
    EXPECT_EQ(validation<PUPSetUserImageOperation>(std::make_shared<OVKSetUserImageRequest>()),
              OVKInvalidParameterError("request.courseIdentifier"));
    auto fetch = std::make_shared<OVKFetchUserImageRequest>();
    fetch->setCourseIdentifier(course);
    EXPECT_EQ(validation<PUPFetchUserImageOperation>(fetch), OVKInvalidParameterError("request.userIdentifier"));
    EXPECT_EQ(validation<PUPFetchMeCardOperation>(fetch), OVKInvalidParameterError("request"));
    EXPECT_EQ(validation<PUPSetUserImageOperation>(fetch), OVKInvalidParameterError("request"));

    EXPECT_EQ(run<PUPSetUserPropertiesOperation>(properties("nobody"))->error(),
              OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, "nobody"}}));
    auto elsewhere = properties(student);
    elsewhere->setCourseIdentifier(RKMControlGroupIdentifier{kJoinOrganization, 99});
    elsewhere->setDisplayName("X");
    EXPECT_EQ(run<PUPSetUserPropertiesOperation>(elsewhere)->error(),
              OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound,
                                          {{kOVKItemNameErrorKey, RKMControlGroupIdentifier{kJoinOrganization, 99}.stringValue()}}));
    EXPECT_TRUE(posted.empty());
}

TEST_F(UserPropertiesTest, ChangesAreStoredAndNotifiedWithNullForClearedFields) {
    const auto before = manager->adHocEnrollmentRecordDictionariesByGroupIdentifier();
    EXPECT_EQ(run<PUPSetUserPropertiesOperation>(properties(student))->error(), std::nullopt);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(manager->adHocEnrollmentRecordDictionariesByGroupIdentifier(), before);

    auto rename = properties(student);
    rename->clearField("displayName");
    rename->setGivenName("Grace");
    rename->setUseMeCardIfAvailable(true);
    EXPECT_EQ(run<PUPSetUserPropertiesOperation>(rename)->error(), std::nullopt);
    EXPECT_EQ(stored(student).displayName(), "");
    EXPECT_EQ(stored(student).givenName(), "Grace");
    EXPECT_TRUE(stored(student).shouldUseMeCardIfAvailable());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].userInfo, (Dictionary{{"CourseIdentifier", course.stringValue()},
                                              {"UserIsStudent", true},
                                              {"PropertiesByKey", Dictionary{{OVKDeviceUserDisplayNameKey, vorn::Value()},
                                                                             {OVKDeviceUserGivenNameKey, "Grace"},
                                                                             {OVKDeviceUseMeCardIfAvailableKey, true}}}}));

    auto teacher = properties(instructor);
    teacher->setFamilyName("Hopper");
    EXPECT_EQ(run<PUPSetUserPropertiesOperation>(teacher)->error(), std::nullopt);
    EXPECT_EQ(stored(instructor).familyName(), "Hopper");
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].userInfo.boolValue("UserIsStudent"), false);
}

TEST_F(UserPropertiesTest, SettingAPhotoReplacesTheStoredOneAndNoOldPhotoIsKept) {
    auto first = properties(student);
    first->setImageData(vorn::Data{1, 2, 3});
    EXPECT_EQ(run<PUPSetUserPropertiesOperation>(first)->error(), std::nullopt);
    const std::string firstIdentifier = stored(student).imageIdentifier();
    ASSERT_FALSE(firstIdentifier.empty());
    EXPECT_EQ(image(firstIdentifier), (vorn::Data{1, 2, 3}));
    EXPECT_EQ(posted.back().userInfo.dictionary("PropertiesByKey")->string("imageIdentifier"), firstIdentifier);

    auto second = properties(student);
    second->setImageData(vorn::Data{4});
    EXPECT_EQ(run<PUPSetUserPropertiesOperation>(second)->error(), std::nullopt);
    EXPECT_EQ(image(firstIdentifier), std::nullopt);
    const std::string secondIdentifier = stored(student).imageIdentifier();
    EXPECT_EQ(image(secondIdentifier), (vorn::Data{4}));

    // Set user image: the answer names the new photo; the old one leaves with the save.
    auto replace = std::make_shared<OVKSetUserImageRequest>();
    replace->setCourseIdentifier(course);
    replace->setUserIdentifier(student);
    replace->setUserImageData(vorn::Data{5, 6});
    auto set = run<PUPSetUserImageOperation>(replace);
    ASSERT_EQ(set->error(), std::nullopt);
    auto result = std::dynamic_pointer_cast<OVKSetUserImageResultObject>(set->resultObject());
    ASSERT_TRUE(result && result->imageIdentifier());
    EXPECT_EQ(*result->imageIdentifier(), stored(student).imageIdentifier());
    EXPECT_EQ(image(*result->imageIdentifier()), (vorn::Data{5, 6}));
    EXPECT_EQ(image(secondIdentifier), std::nullopt);

    // No data: no photo, notified as null.
    replace->setUserImageData(std::nullopt);
    auto cleared = run<PUPSetUserImageOperation>(replace);
    ASSERT_EQ(cleared->error(), std::nullopt);
    EXPECT_EQ(stored(student).imageIdentifier(), "");
    EXPECT_EQ(*posted.back().userInfo.dictionary("PropertiesByKey")->find("imageIdentifier"), vorn::Value());
}

TEST_F(UserPropertiesTest, AFetchedPhotoIsDownloadedOnlyFromAnHttpsURL) {
    auto photo = properties(student);
    photo->setImageData(vorn::Data{9, 9});
    ASSERT_EQ(run<PUPSetUserPropertiesOperation>(photo)->error(), std::nullopt);
    auto fetch = [&](const std::string& url) {
        auto record = manager->enrollmentRecordWithIdentifier(course)->copy();
        auto user = *record->groupUser();
        user.setImageURL(url);
        record->setGroupUser(user);
        EXPECT_TRUE(manager->upsertEnrollmentRecord(record));
        auto request = std::make_shared<OVKFetchUserImageRequest>();
        request->setCourseIdentifier(course);
        request->setUserIdentifier(student);
        return run<PUPFetchUserImageOperation>(request);
    };
    for (const char* url : {"", "http://photos.example/ada.png", "file:///etc/passwd", "https://", "not a url"}) {
        SCOPED_TRACE(url);
        auto operation = fetch(url);
        ASSERT_EQ(operation->error(), std::nullopt);
        auto result = std::dynamic_pointer_cast<OVKFetchUserImageResultObject>(operation->resultObject());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->userImageData(), (vorn::Data{9, 9}));
    }
    // An https URL goes to the server resource cache, which fetches only from hosts the configuration names.
    EXPECT_EQ(fetch("https://photos.example/ada.png")->error(), OVKInvalidParameterError("request.resourceURL"));
}

TEST_F(UserPropertiesTest, TheRequestDiffCarriesOnlyWhatDiffers) {
    OVKUser storedUser = stored(student);
    bool equal = false;
    auto same = PUPUserAdditions::requestToUpdateWithUser(storedUser, storedUser, course, manager, &equal);
    EXPECT_TRUE(equal);
    EXPECT_EQ(vorn::KeyedArchiver::archivedData(*same), vorn::KeyedArchiver::archivedData(*properties(student)));

    auto id = manager->storeUserImageData(vorn::Data{7});
    ASSERT_TRUE(id);
    OVKUser withImage = storedUser;
    withImage.setImageIdentifier(*id);
    auto image = PUPUserAdditions::requestToUpdateWithUser(storedUser, withImage, course, manager, &equal);
    EXPECT_FALSE(equal);
    EXPECT_EQ(image->imageData(), (vorn::Data{7}));
    EXPECT_FALSE(image->displayName());

    OVKUser renamed = storedUser;
    renamed.setDisplayName("");
    renamed.setUseMeCardIfAvailable(!storedUser.shouldUseMeCardIfAvailable());
    auto diff = PUPUserAdditions::requestToUpdateWithUser(storedUser, renamed, course, manager, nullptr);
    EXPECT_TRUE(diff->isCleared("displayName"));
    EXPECT_EQ(diff->useMeCardIfAvailable(), !storedUser.shouldUseMeCardIfAvailable());
}

TEST_F(UserPropertiesTest, TheMeCardIsAnsweredAsAUserDictionary) {
    OVKUser::setMeCardProvider([] { return std::optional<Dictionary>(Dictionary{{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada"}}); });
    auto operation = run<PUPFetchMeCardOperation>(std::make_shared<OVKFetchMeCardRequest>());
    OVKUser::setMeCardProvider(nullptr);
    ASSERT_EQ(operation->error(), std::nullopt);
    auto result = std::dynamic_pointer_cast<OVKFetchMeCardResultObject>(operation->resultObject());
    ASSERT_TRUE(result && result->cardInfo());
    EXPECT_EQ(OVKUser::initWithDictionary(*result->cardInfo())->displayName(), "Ada");
}

}  // namespace

namespace {

class MeCardTest : public UserPropertiesTest {
protected:
    std::optional<Dictionary> card;
    std::shared_ptr<PUPMeCardFollower> follower;

    void SetUp() override {
        UserPropertiesTest::SetUp();
        OVKUser::setMeCardProvider([this] { return card; });
        follower = std::make_shared<PUPMeCardFollower>(manager);
    }
    void TearDown() override {
        OVKUser::setMeCardProvider(nullptr);
        follower.reset();
        UserPropertiesTest::TearDown();
    }
    void followCard(bool follow) {
        auto request = properties(student);
        request->setUseMeCardIfAvailable(follow);
        ASSERT_EQ(run<PUPSetUserPropertiesOperation>(request)->error(), std::nullopt);
    }
    void settle() { loop.runUntil([&] { return ovk_backgroundQueue().operationCount() == 0; }, 5.0); }
};

TEST_F(MeCardTest, TenChangesWithinTheDelayMakeOnePassThatRenamesAFollowingStudent) {
    followCard(true);
    card = Dictionary{{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada Card"}};
    for (int i = 0; i < 10; ++i) {
        follower->contactStoreDidChange();
        loop.advanceBy(0.019);
    }
    EXPECT_EQ(follower->passCount(), 0u);
    loop.advanceBy(PUPMeCardFollower::kUpdateDelay);
    EXPECT_EQ(follower->passCount(), 1u);
    settle();
    EXPECT_EQ(stored(student).displayName(), "Ada Card");
    EXPECT_TRUE(stored(student).shouldUseMeCardIfAvailable());
    loop.advanceBy(1.0);
    EXPECT_EQ(follower->passCount(), 1u);

    // The card as it is: a pass changes nothing.
    const auto posts = posted.size();
    follower->updateMeCardInfo();
    settle();
    EXPECT_EQ(posted.size(), posts);
}

TEST_F(MeCardTest, AStudentWhoDoesNotFollowTheCardIsLeftAlone) {
    followCard(false);
    const std::string name = stored(student).displayName();
    card = Dictionary{{kOVKAdHocConfigurationStudentDisplayNameKey, "Someone Else"}};
    follower->updateMeCardInfo();
    settle();
    EXPECT_EQ(stored(student).displayName(), name);
}

}  // namespace
