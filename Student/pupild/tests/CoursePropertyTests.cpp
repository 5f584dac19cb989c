// A teacher's course properties: name, description and certificates of ad-hoc
// courses, and the mascot and colour once per connection.
#include "OperationTestSupport.h"
#include "PUPCourseIdentifierMetadataTracker.h"
#include "PUPSetCourseMascotAndColorOperation.h"
#include "PUPSetCoursePropertiesOperation.h"

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKCoursePropertyRequests.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "Quendle/QNDError.h"

namespace {

using Type = PUPControlGroupEnrollmentRecord::Type;

class CoursePropertyTest : public puptest::OperationFixture {
protected:
    std::vector<RKMControlGroupIdentifier> connected;
    int updates = 0;
    vorn::NotificationCenter::ObserverToken observer;

    void SetUp() override {
        OperationFixture::SetUp();
        OVKKeychainProvider::sharedProvider().reset();
        observer = vorn::NotificationCenter::defaultCenter().addObserver(
            PUPConfigurationManagerDidUpdateConfigurationNotificationName, nullptr, [this](const vorn::Notification&) { ++updates; });
    }
    void TearDown() override {
        vorn::NotificationCenter::defaultCenter().removeObserver(observer);
        for (const auto& course : connected) PUPCourseIdentifierMetadataTracker::sharedTracker().classSessionDidDisconnectWithCourseIdentifier(course);
        OperationFixture::TearDown();
        OVKKeychainProvider::sharedProvider().reset();
    }
    // A course of this type with a connected class session.
    std::shared_ptr<PUPControlGroupEnrollmentRecord> connectedCourse(Type type) {
        auto course = setRegime({type}).at(0);
        connect(course->groupIdentifier());
        return course;
    }
    void connect(const RKMControlGroupIdentifier& course) {
        PUPCourseIdentifierMetadataTracker::sharedTracker().classSessionDidConnectWithCourseIdentifier(course);
        connected.push_back(course);
    }
    void disconnect(const RKMControlGroupIdentifier& course) {
        PUPCourseIdentifierMetadataTracker::sharedTracker().classSessionDidDisconnectWithCourseIdentifier(course);
        connected.erase(std::find(connected.begin(), connected.end(), course));
    }
    template <class Operation> std::optional<vorn::Error> run(std::shared_ptr<vorn::Coding> request) {
        updates = 0;
        auto op = start<Operation>(std::move(request));
        EXPECT_TRUE(finish(op));
        return op->error();
    }
    std::optional<vorn::Error> mascot(const RKMControlGroupIdentifier& course, std::uint64_t mascotType, std::uint64_t colorType) {
        auto request = std::make_shared<OVKSetCourseMascotAndColorRequest>();
        request->setCourseIdentifier(course);
        request->setMascotType(mascotType);
        request->setColorType(colorType);
        return run<PUPSetCourseMascotAndColorOperation>(request);
    }
    static bool isOVK(const std::optional<vorn::Error>& error, std::int64_t code) {
        return error && error->is(OVKErrorDomain, code);
    }
};

TEST_F(CoursePropertyTest, MascotAndColourChangeOncePerConnection) {
    // Managed without metadata, the values it reads as (0, 0): marked, nothing written.
    auto managed = connectedCourse(Type::Managed)->groupIdentifier();
    EXPECT_EQ(mascot(managed, 0, 0), std::nullopt);
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(isOVK(mascot(managed, 3, 4), OVKErrorCodeMascotAndColorAlreadySet));
    // The last session leaves and a new one comes: accepted again, and written to the metadata.
    disconnect(managed);
    connect(managed);
    EXPECT_EQ(mascot(managed, 3, 4), std::nullopt);
    auto metadata = manager->profileCourseConfigurationMetadataForCourseIdentifier(managed);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->integer("mascotType"), 3);
    EXPECT_EQ(metadata->integer("colorType"), 4);
    // With metadata equal to the request: marked without a write.
    disconnect(managed);
    connect(managed);
    EXPECT_EQ(mascot(managed, 3, 4), std::nullopt);
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(isOVK(mascot(managed, 3, 4), OVKErrorCodeMascotAndColorAlreadySet));

    // Ad hoc: the record keeps them.
    auto adHoc = connectedCourse(Type::AdHoc)->groupIdentifier();
    EXPECT_EQ(mascot(adHoc, 2, 5), std::nullopt);
    EXPECT_EQ(manager->enrollmentRecordWithIdentifier(adHoc)->groupMascotType(), 2u);
    EXPECT_EQ(manager->enrollmentRecordWithIdentifier(adHoc)->groupColorType(), 5u);

    auto roster = connectedCourse(Type::SchoolRoster)->groupIdentifier();
    EXPECT_TRUE(isOVK(mascot(roster, 1, 1), OVKErrorCodeUnsupported));
    auto missing = RKMControlGroupIdentifier(vorn::UUID::random(), 3);
    auto notEnrolled = mascot(missing, 1, 1);
    ASSERT_TRUE(isOVK(notEnrolled, OVKErrorCodeNotFound));
    EXPECT_EQ(notEnrolled->userInfo.string(kOVKItemNameErrorKey), missing.stringValue());
}

TEST_F(CoursePropertyTest, AFailedMetadataWriteIs118AndLeavesTheCourseUnmarked) {
    auto managed = connectedCourse(Type::Managed)->groupIdentifier();
    std::filesystem::remove(userFile("StudentConfigurationMetadata.plist"));
    std::filesystem::create_directories(userFile("StudentConfigurationMetadata.plist"));  // no file can go there
    EXPECT_TRUE(isOVK(mascot(managed, 1, 2), OVKErrorCodeCourseMetadataNotWritten));
    std::filesystem::remove_all(userFile("StudentConfigurationMetadata.plist"));
    EXPECT_EQ(mascot(managed, 1, 2), std::nullopt);
}

TEST_F(CoursePropertyTest, PropertiesChangeOnlyAdHocCoursesAndBadCertificatesWriteNothing) {
    auto properties = [](const RKMControlGroupIdentifier& course) {
        auto request = std::make_shared<OVKSetCoursePropertiesRequest>();
        request->setCourseIdentifier(course);
        return request;
    };
    // Validation.
    struct Case {
        const char* name;
        std::function<void(OVKSetCoursePropertiesRequest&)> change;
        const char* keyPath;
    } cases[] = {
        {"no course", [](auto& r) { r.setCourseIdentifier(std::nullopt); }, "request.courseIdentifier"},
        {"empty name", [](auto& r) { r.setCourseName(""); }, "courseName"},
        {"empty certificates", [](auto& r) { r.setAnchorCertificates(std::vector<vorn::Data>{}); }, "certificates"},
    };
    for (const auto& c : cases) {
        auto request = properties(RKMControlGroupIdentifier(vorn::UUID::random(), 1));
        c.change(*request);
        std::optional<vorn::Error> error;
        EXPECT_FALSE(PUPSetCoursePropertiesOperation::validateRequest(request, error)) << c.name;
        ASSERT_TRUE(error && error->is(QNDErrorDomain, QNDErrorCodeInvalidParameter)) << c.name;
        EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), c.keyPath) << c.name;
    }

    auto missing = RKMControlGroupIdentifier(vorn::UUID::random(), 3);
    auto notEnrolled = run<PUPSetCoursePropertiesOperation>(properties(missing));
    ASSERT_TRUE(isOVK(notEnrolled, OVKErrorCodeNotFound));
    EXPECT_EQ(notEnrolled->userInfo.string(kOVKItemNameErrorKey), missing.stringValue());
    auto managedRequest = properties(record->groupIdentifier());
    managedRequest->setCourseName("Renamed");
    EXPECT_TRUE(isOVK(run<PUPSetCoursePropertiesOperation>(managedRequest), OVKErrorCodeCourseNotModifiable));

    auto adHoc = setRegime({Type::AdHoc}).at(0);
    const auto course = adHoc->groupIdentifier();
    auto same = properties(course);
    same->setCourseName(adHoc->groupName());
    EXPECT_EQ(run<PUPSetCoursePropertiesOperation>(same), std::nullopt);
    EXPECT_EQ(updates, 0);  // the same name writes nothing

    auto described = properties(course);
    described->setCourseDescription("Waves and optics");
    EXPECT_EQ(run<PUPSetCoursePropertiesOperation>(described), std::nullopt);
    EXPECT_EQ(manager->enrollmentRecordWithIdentifier(course)->groupDescription(), "Waves and optics");
    auto cleared = properties(course);
    cleared->setClearsCourseDescription(true);
    EXPECT_EQ(run<PUPSetCoursePropertiesOperation>(cleared), std::nullopt);
    EXPECT_EQ(manager->enrollmentRecordWithIdentifier(course)->groupDescription(), std::nullopt);
    EXPECT_GT(updates, 0);

    // Certificates: both stored, in request order; a second that does not parse is 20 and keeps the old anchors.
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    ASSERT_TRUE(keychain);
    auto certificate = [&](const char* name) {
        auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration(name));
        EXPECT_TRUE(identity);
        return (*identity)->certificate()->dataRepresentation();
    };
    auto anchors = properties(course);
    anchors->setAnchorCertificates(std::vector<vorn::Data>{certificate("t1"), certificate("t2")});
    EXPECT_EQ(run<PUPSetCoursePropertiesOperation>(anchors), std::nullopt);
    const auto stored = manager->enrollmentRecordWithIdentifier(course)->trustedAnchorCertificatePersistentIDs();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(keychain->certificateWithPersistentID(stored[0])->commonNames(), std::vector<std::string>{"t1"});
    EXPECT_EQ(keychain->persistentIDsInAccessGroup(OVKPupilDaemonKeychainGroupIdentifier).size(), 2u);

    auto bad = properties(course);
    bad->setAnchorCertificates(std::vector<vorn::Data>{certificate("t3"), vorn::Data{0x30, 0x03, 0x01, 0x02}});
    EXPECT_TRUE(isOVK(run<PUPSetCoursePropertiesOperation>(bad), OVKErrorCodeKeychain));
    EXPECT_EQ(manager->enrollmentRecordWithIdentifier(course)->trustedAnchorCertificatePersistentIDs(), stored);
    EXPECT_EQ(keychain->persistentIDsInAccessGroup(OVKPupilDaemonKeychainGroupIdentifier).size(), 3u);  // the first stays
}

}  // namespace
