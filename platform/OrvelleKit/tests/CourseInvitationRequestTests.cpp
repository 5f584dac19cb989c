#include "OrvelleKit/OVKAcceptCourseInvitationRequest.h"
#include "OrvelleKit/OVKConnectWithoutBeaconAssertionRequest.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKCourseInvitationRequests.h"
#include "OrvelleKit/OVKInviteToCourseRequest.h"

#include "Foundation/PropertyList.h"
#include "Quendle/QNDError.h"

#include <gtest/gtest.h>

namespace {

const RKMControlGroupIdentifier kGroup =
    *RKMControlGroupIdentifier::initWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007");

std::shared_ptr<vorn::Coding> roundTrip(const vorn::Coding& object) {
    auto bytes = vorn::KeyedArchiver::archivedData(object);
    EXPECT_TRUE(bytes);
    if (!bytes) return nullptr;
    auto decoded = vorn::KeyedUnarchiver::unarchivedObject(*bytes, OVKRequest::registeredClasses());
    EXPECT_TRUE(decoded) << decoded.error().description();
    return decoded ? *decoded : nullptr;
}

std::shared_ptr<OVKCourseInvitation> completeInvitation() {
    auto invitation = std::make_shared<OVKCourseInvitation>();
    invitation->setCourseIdentifier(kGroup);
    invitation->setCourseName("Chemistry");
    invitation->setInstructorName("Ms Quill");
    invitation->setCourseMascotType(3);
    invitation->setAnchorCertificateDatas({vorn::Data{0x30, 0x01}});
    return invitation;
}

std::string invalidKeyPath(const std::optional<vorn::Error>& error) {
    if (!error) return "";
    EXPECT_TRUE(error->is(QNDErrorDomain, QNDErrorCodeInvalidParameter)) << error->description();
    auto keyPath = error->userInfo.string(kQNDInvalidParameterErrorKey);
    return keyPath ? *keyPath : "?";
}

TEST(OVKCourseInvitationRequests, InviteAndAcceptRoundTripThroughTheirArchives) {
    OVKInviteToCourseRequest invite;
    invite.setInvitation(completeInvitation());
    auto decodedInvite = std::dynamic_pointer_cast<OVKInviteToCourseRequest>(roundTrip(invite));
    ASSERT_TRUE(decodedInvite && decodedInvite->invitation());
    EXPECT_EQ(decodedInvite->invitation()->courseIdentifier(), kGroup);
    EXPECT_EQ(decodedInvite->invitation()->courseName(), "Chemistry");
    EXPECT_EQ(decodedInvite->invitation()->courseMascotType(), 3u);
    EXPECT_EQ(decodedInvite->invitation()->anchorCertificateDatas().size(), 1u);

    OVKAcceptCourseInvitationRequest accept;
    accept.setCourseIdentifier(kGroup);
    accept.setPin("4829");
    accept.setStudentInformation(vorn::Dictionary{{kOVKAdHocConfigurationStudentFamilyNameKey, "Lovelace"}});
    auto decodedAccept = std::dynamic_pointer_cast<OVKAcceptCourseInvitationRequest>(roundTrip(accept));
    ASSERT_TRUE(decodedAccept);
    EXPECT_EQ(decodedAccept->courseIdentifier(), kGroup);
    EXPECT_EQ(decodedAccept->pin(), "4829");
    EXPECT_EQ(decodedAccept->studentInformation(), accept.studentInformation());

    // Without PIN and information both stay absent (the daemon then prompts and uses its default).
    OVKAcceptCourseInvitationRequest bare;
    bare.setCourseIdentifier(kGroup);
    auto decodedBare = std::dynamic_pointer_cast<OVKAcceptCourseInvitationRequest>(roundTrip(bare));
    ASSERT_TRUE(decodedBare);
    EXPECT_FALSE(decodedBare->pin());
    EXPECT_FALSE(decodedBare->studentInformation());

    EXPECT_TRUE(std::dynamic_pointer_cast<OVKConnectWithoutBeaconAssertionRequest>(
        roundTrip(OVKConnectWithoutBeaconAssertionRequest())));
}

TEST(OVKCourseInvitationRequests, WrongTypedFieldsFromAPeerDecodeAsAbsent) {
    vorn::Dictionary top = {{"$class", "OVKAcceptCourseInvitationRequest"},
                            {"courseIdentifier", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007"},
                            {"pin", 4829},
                            {"studentInformation", vorn::Array{vorn::Value("x")}}};
    vorn::Dictionary archive = {{"$archiver", "VornKeyedArchiver"}, {"$version", 1}, {"$top", top}};
    auto bytes = vorn::PropertyList::encode(vorn::Value(archive));
    ASSERT_TRUE(bytes);
    auto decoded = vorn::KeyedUnarchiver::unarchivedObject(*bytes, OVKRequest::registeredClasses());
    ASSERT_TRUE(decoded);
    auto request = std::dynamic_pointer_cast<OVKAcceptCourseInvitationRequest>(*decoded);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->courseIdentifier());  // a string is not an identifier object
    EXPECT_FALSE(request->pin());
    EXPECT_FALSE(request->studentInformation());
    EXPECT_EQ(invalidKeyPath(request->validationError()), "request.courseIdentifier");
}

TEST(OVKCourseInvitationRequests, InviteValidationNamesTheFirstMissingField) {
    struct Case {
        const char* name;
        void (*mutate)(OVKInviteToCourseRequest&);
        std::string keyPath;
    };
    const Case cases[] = {
        {"complete", [](OVKInviteToCourseRequest&) {}, ""},
        {"no invitation", [](OVKInviteToCourseRequest& r) { r.setInvitation(nullptr); }, "request.invitation"},
        {"no course", [](OVKInviteToCourseRequest& r) { r.invitation()->setCourseIdentifier(std::nullopt); },
         "request.invitation.courseIdentifier"},
        {"no course name", [](OVKInviteToCourseRequest& r) { r.invitation()->setCourseName(std::nullopt); },
         "request.invitation.courseName"},
        {"no instructor", [](OVKInviteToCourseRequest& r) { r.invitation()->setInstructorName(std::nullopt); },
         "request.invitation.instructorName"},
        {"no names at all (first wins)",
         [](OVKInviteToCourseRequest& r) {
             r.invitation()->setCourseName(std::nullopt);
             r.invitation()->setInstructorName(std::nullopt);
         },
         "request.invitation.courseName"},
        {"empty names are names", [](OVKInviteToCourseRequest& r) {
             r.invitation()->setCourseName("");
             r.invitation()->setInstructorName("");
         }, ""},
    };
    for (const auto& c : cases) {
        OVKInviteToCourseRequest request;
        request.setInvitation(completeInvitation());
        c.mutate(request);
        EXPECT_EQ(invalidKeyPath(request.validationError()), c.keyPath) << c.name;
    }
    OVKAcceptCourseInvitationRequest accept;
    EXPECT_EQ(invalidKeyPath(accept.validationError()), "request.courseIdentifier");
    accept.setCourseIdentifier(kGroup);
    EXPECT_FALSE(accept.validationError());
}

TEST(OVKCourseInvitationRequests, DescriptionsNeverShowThePin) {
    OVKAcceptCourseInvitationRequest accept;
    accept.setCourseIdentifier(kGroup);
    accept.setPin("4829");
    accept.setStudentInformation(vorn::Dictionary{{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada Lovelace"}});
    const auto text = accept.description();
    EXPECT_EQ(text.find("4829"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ada"), std::string::npos) << text;
    EXPECT_NE(text.find("pin=<private>"), std::string::npos) << text;
    EXPECT_NE(text.find(kGroup.stringValue()), std::string::npos) << text;

    const vorn::Dictionary acceptance = {
        {OVKInviteToCoursePinUserInfoKey, "4829"},
        {OVKInviteToCourseStudentInformationUserInfoKey, vorn::Dictionary{{kOVKEDUUserNameKey, "Ada Lovelace"}}}};
    const auto notice = OVKInviteToCourseAcceptanceDescription(acceptance);
    EXPECT_EQ(notice.find("4829"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Ada"), std::string::npos) << notice;
    EXPECT_NE(notice.find("<private>"), std::string::npos) << notice;

    OVKInviteToCourseRequest invite;
    invite.setInvitation(completeInvitation());
    EXPECT_NE(invite.description().find("Chemistry"), std::string::npos);
}

}  // namespace
