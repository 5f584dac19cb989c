#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKEventLog.h"
#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/OVKUser.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include <gtest/gtest.h>

namespace {

// A request and a result declared the way deliverables declare theirs.
class OVKSampleFetchRequest final : public OVKRequest {
    OVK_CODING_FIELDS(OVKSampleFetchRequest,
        (RKMControlGroupIdentifier, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, bundleIdentifier, setBundleIdentifier),
        (std::vector<RKMControlGroupIdentifier>, groupIdentifiers, setGroupIdentifiers),
        (std::vector<std::string>, names, setNames),
        (std::uint16_t, port, setPort),
        (bool, lockInApp, setLockInApp),
        (vorn::Value, anyValue, setAnyValue))
};
OVK_REGISTER_REQUEST(OVKSampleFetchRequest)

class OVKSampleFetchResultObject final : public OVKResultObject {
    OVK_CODING_FIELDS(OVKSampleFetchResultObject,
        (std::vector<std::shared_ptr<OVKCourse>>, courses, setCourses),
        (std::shared_ptr<OVKUser>, user, setUser))
};
OVK_REGISTER_RESULT(OVKSampleFetchResultObject)

const RKMControlGroupIdentifier kGroup =
    *RKMControlGroupIdentifier::initWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007");

template <class T> std::shared_ptr<T> roundTrip(const T& object, const vorn::CodingClasses& classes) {
    auto bytes = vorn::KeyedArchiver::archivedData(object);
    EXPECT_TRUE(bytes);
    if (!bytes) return nullptr;
    auto decoded = vorn::KeyedUnarchiver::unarchivedObject(*bytes, classes);
    EXPECT_TRUE(decoded) << decoded.error().description();
    if (!decoded) return nullptr;
    return std::dynamic_pointer_cast<T>(*decoded);
}

TEST(OVKUser, DictionariesRoundTripUnderBothKeyFamilies) {
    const vorn::Data image = {1, 2, 3};
    const vorn::Dictionary adHoc = {
        {kOVKAdHocConfigurationStudentIdentifierKey, "student-1"},
        {kOVKAdHocConfigurationStudentDisplayNameKey, "Ada Lovelace"},
        {kOVKAdHocConfigurationStudentGivenNameKey, "Ada"},
        {kOVKAdHocConfigurationStudentFamilyNameKey, "Lovelace"},
        {kOVKAdHocConfigurationStudentPhoneticGivenNameKey, "ay-da"},
        {kOVKAdHocConfigurationStudentPhoneticFamilyNameKey, "luv-lace"},
        {kOVKAdHocConfigurationStudentImageURLKey, "https://example.org/ada.png"},
        {kOVKAdHocConfigurationStudentImageDataKey, image},
    };
    const vorn::Dictionary managed = {
        {kOVKEDUUserIdentifierKey, "student-1"},
        {kOVKEDUUserNameKey, "Ada Lovelace"},
        {kOVKEDUUserGivenNameKey, "Ada"},
        {kOVKEDUUserFamilyNameKey, "Lovelace"},
        {kOVKEDUUserPhoneticGivenNameKey, "ay-da"},
        {kOVKEDUUserPhoneticFamilyNameKey, "luv-lace"},
        {kOVKEDUUserImageURLKey, "https://example.org/ada.png"},
        {kOVKAdHocConfigurationStudentImageDataKey, image},
    };
    auto fromAdHoc = OVKUser::initWithDictionary(adHoc);
    auto fromManaged = OVKUser::initWithDictionary(managed);
    ASSERT_TRUE(fromAdHoc && fromManaged);
    EXPECT_EQ(*fromAdHoc, *fromManaged);
    EXPECT_EQ(fromManaged->displayName(), "Ada Lovelace");
    EXPECT_EQ(fromManaged->userImageData(), image);
    // The dictionary form is the ad-hoc family, and reads back to the same user.
    EXPECT_EQ(fromManaged->dictionaryValue(), adHoc);
    EXPECT_EQ(OVKUser::initWithDictionary(fromManaged->dictionaryValue()), *fromManaged);

    // Role and the contact-card flag survive too.
    OVKUser teacher = *fromAdHoc;
    teacher.setRole(OVKUserRoleInstructor);
    teacher.setUseMeCardIfAvailable(true);
    EXPECT_EQ(OVKUser::initWithDictionary(teacher.dictionaryValue()), teacher);
}

TEST(OVKUser, AdHocKeyWinsOverManagedAndWrongTypesGiveNone) {
    auto both = OVKUser::initWithDictionary(
        {{kOVKEDUUserNameKey, "Managed"}, {kOVKAdHocConfigurationStudentDisplayNameKey, "Ad hoc"}});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->displayName(), "Ad hoc");

    EXPECT_TRUE(OVKUser::initWithDictionary({}));  // an empty user
    const vorn::Dictionary bad[] = {
        {{kOVKAdHocConfigurationStudentDisplayNameKey, 42}},
        {{kOVKEDUUserIdentifierKey, vorn::Data{1}}},
        {{kOVKAdHocConfigurationStudentImageDataKey, "not data"}},
        {{kOVKUserRoleKey, -1}},
    };
    for (const auto& d : bad) EXPECT_FALSE(OVKUser::initWithDictionary(d)) << vorn::Value(d).description();
}

TEST(OVKUser, MeCardUserFollowsTheCardAndACustomCopyDoesNot) {
    OVKUser::setMeCardProvider([] { return vorn::Dictionary{{kOVKAdHocConfigurationStudentDisplayNameKey, "Owner"}}; });
    auto card = OVKUser::meCardUser();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isMeCardUser());
    auto custom = OVKUser::customUserFromMeCardUser(*card);
    ASSERT_TRUE(custom);
    EXPECT_FALSE(custom->isMeCardUser());
    EXPECT_EQ(custom->displayName(), "Owner");
    OVKUser::setMeCardProvider([] { return std::nullopt; });
    EXPECT_FALSE(OVKUser::meCardUser());
    OVKUser::setMeCardProvider({});
}

TEST(OVKRequest, NamingRuleForRequestsAndResults) {
    struct Case {
        const char* name;
        bool request;
        bool result;
    };
    const Case cases[] = {
        {"RKMOpenURLRequest", true, false},
        {"OVKFetchCoursesRequest", true, false},
        {"PUPFetchCoursesRequest", false, false},
        {"OVKRequest", false, false},
        {"RKMOpenURL", false, false},
        {"OVKFetchCoursesResultObject", false, true},
        {"PUPFetchRSVCertificatesResultObject", false, true},
        {"ResultObject", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OVKRequest::isValidRequestClassName(c.name), c.request) << c.name;
        EXPECT_EQ(OVKResultObject::isValidResultClassName(c.name), c.result) << c.name;
    }
}

TEST(OVKRequest, DeclaredFieldsArchiveAndDecodeOnlyAsRegisteredClasses) {
    OVKSampleFetchRequest request;
    request.setCourseIdentifier(kGroup);
    request.setBundleIdentifier("com.example.app");
    request.setGroupIdentifiers({kGroup, RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier()});
    request.setNames({"a", "b"});
    request.setPort(4711);
    request.setLockInApp(true);
    request.setAnyValue(vorn::Dictionary{{"k", 1}});

    auto classes = OVKRequest::registeredClasses();
    ASSERT_TRUE(classes.contains("OVKSampleFetchRequest"));
    EXPECT_FALSE(classes.contains("OVKSampleFetchResultObject"));
    auto decoded = roundTrip(request, classes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->courseIdentifier(), kGroup);
    EXPECT_EQ(decoded->bundleIdentifier(), "com.example.app");
    EXPECT_EQ(decoded->groupIdentifiers(), request.groupIdentifiers());
    EXPECT_EQ(decoded->names(), request.names());
    EXPECT_EQ(decoded->port(), 4711);
    EXPECT_TRUE(decoded->lockInApp());
    EXPECT_EQ(decoded->anyValue(), request.anyValue());

    // A side that registered only results refuses the request.
    auto bytes = vorn::KeyedArchiver::archivedData(request);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(vorn::KeyedUnarchiver::unarchivedObject(*bytes, OVKResultObject::registeredClasses()));
}

TEST(OVKRequest, MissingOrWrongTypedFieldsKeepTheirDefaults) {
    // An archive of the request class whose fields hold the wrong types.
    vorn::Dictionary top = {{"$class", "OVKSampleFetchRequest"},
                            {"bundleIdentifier", 5},
                            {"port", 70000},
                            {"names", vorn::Array{vorn::Value("a"), vorn::Value(2)}},
                            {"courseIdentifier", "not an object"}};
    vorn::Dictionary archive = {{"$archiver", "VornKeyedArchiver"}, {"$version", 1}, {"$top", top}};
    auto bytes = vorn::PropertyList::encode(vorn::Value(archive));
    ASSERT_TRUE(bytes);
    auto decoded = vorn::KeyedUnarchiver::unarchivedObject(*bytes, OVKRequest::registeredClasses());
    ASSERT_TRUE(decoded);
    auto request = std::dynamic_pointer_cast<OVKSampleFetchRequest>(*decoded);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->bundleIdentifier());
    EXPECT_EQ(request->port(), 0);
    EXPECT_TRUE(request->names().empty());
    EXPECT_EQ(request->courseIdentifier(), RKMControlGroupIdentifier());
}

TEST(OVKResultObject, NestedCoursesAndUsersSurviveTheArchive) {
    auto teacher = std::make_shared<OVKUser>();
    teacher->setUserIdentifier("t1");
    teacher->setRole(OVKUserRoleInstructor);
    auto course = std::make_shared<OVKCourse>(kGroup, OVKCourseTypeAdHoc);
    course->setCourseName("Physics");
    course->setInstructorsByIdentifier({{"t1", teacher}});
    course->setAutomaticRemovalDate(vorn::Date(1000.0));
    course->setTrustedCertificatePersistentIDs({vorn::Data{9, 9}});
    OVKSampleFetchResultObject result;
    result.setCourses({course});
    result.setUser(teacher);

    auto decoded = roundTrip(result, OVKResultObject::registeredClasses());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->courses().size(), 1u);
    const auto& c = *decoded->courses()[0];
    EXPECT_EQ(c.identifier(), kGroup);
    EXPECT_EQ(c.type(), OVKCourseTypeAdHoc);
    EXPECT_EQ(c.courseName(), "Physics");
    ASSERT_EQ(c.instructorsByIdentifier().count("t1"), 1u);
    EXPECT_EQ(*c.instructorsByIdentifier().at("t1"), *teacher);
    EXPECT_EQ(c.automaticRemovalDate(), vorn::Date(1000.0));
    EXPECT_EQ(c.trustedCertificatePersistentIDs(), course->trustedCertificatePersistentIDs());
    ASSERT_TRUE(decoded->user());
    EXPECT_EQ(*decoded->user(), *teacher);
}

TEST(OVKEventLog, EventsComeBackFromEventsAndFromTheirBytes) {
    auto first = std::make_shared<OVKLogEvent>(OVKOpenAppsDidChangeEventName, vorn::Date(10), vorn::Dictionary{{"a", 1}});
    OVKLogEvent second("other", vorn::Date(20));
    auto secondBytes = vorn::KeyedArchiver::archivedData(second);
    ASSERT_TRUE(secondBytes);
    auto log = OVKEventLog::initWithEventDatas(vorn::Date(0), vorn::Date(30), {*secondBytes, vorn::Data{0xFF, 0x00}});
    log.setEvents({first});
    auto events = log.decodedEvents();
    ASSERT_EQ(events.size(), 2u);  // the unreadable bytes are skipped
    EXPECT_EQ(events[0]->name(), OVKOpenAppsDidChangeEventName);
    EXPECT_EQ(events[0]->userInfo(), (vorn::Dictionary{{"a", 1}}));
    EXPECT_EQ(events[1]->name(), "other");
    EXPECT_EQ(events[1]->date(), vorn::Date(20));
}

}  // namespace
