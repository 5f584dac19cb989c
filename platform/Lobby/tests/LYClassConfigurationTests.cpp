// The class configuration read from pupild's managed configuration.
#include "Foundation/KeyedArchiver.h"
#include "Foundation/PropertyList.h"
#include "Lobby/LYClassConfiguration.h"
#include "OrvelleKit/OVKConstants.h"

#include <gtest/gtest.h>

namespace {

vorn::Dictionary profile() {
    vorn::Array users{
        vorn::Dictionary{{kOVKEDUUserIdentifierKey, "s1"}, {kOVKEDUUserQuorvinIDKey, "ada"}, {kOVKEDUUserGivenNameKey, "Ada"},
                         {kOVKEDUUserFamilyNameKey, "Lovelace"}},
        vorn::Dictionary{{kOVKEDUUserIdentifierKey, "t1"}, {kOVKEDUUserQuorvinIDKey, "grace"}, {kOVKEDUUserNameKey, "Grace Hopper"}},
        vorn::Dictionary{{kOVKEDUUserIdentifierKey, 42}, {kOVKEDUUserQuorvinIDKey, "nobody"}},  // no usable identifier
    };
    vorn::Array groups{
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 7}, {kOVKEDUGroupNameKey, "Biology"}, {LYClassGroupNameKey, "Science"},
                         {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1", "ghost"}}, {kOVKEDUGroupLeaderIdentifiersKey, vorn::Array{"t1"}}},
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, "8"}, {kOVKEDUGroupNameKey, "Not a class: its number is text"}},
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 9}, {kOVKEDUGroupNameKey, 12}, {kOVKEDUGroupMemberIdentifiersKey, "s1"}},
    };
    return vorn::Dictionary{{kOVKEDUUsersKey, users}, {kOVKEDUGroupsKey, groups}, {LYSchoolNameKey, "Hill School"}};
}

TEST(LYClassConfiguration, GroupsBecomeClassesByBeaconNumberWithMembersAndLeaders) {
    LYClassConfiguration c(profile());
    ASSERT_EQ(c.classes().size(), 2u);
    auto biology = c.classInfoForClassID("7");
    ASSERT_TRUE(biology);
    EXPECT_EQ(biology->className(), "Biology");
    EXPECT_EQ(biology->classGroupName(), "Science");
    ASSERT_EQ(biology->students().size(), 1u);  // "ghost" is no user
    EXPECT_EQ(biology->students()[0]->username(), "ada");
    EXPECT_EQ(biology->students()[0]->displayName(), "Ada Lovelace");
    ASSERT_EQ(biology->instructors().size(), 1u);
    EXPECT_EQ(biology->instructors()[0]->displayName(), "Grace Hopper");
    EXPECT_EQ(c.schoolName(), "Hill School");
    ASSERT_EQ(c.students().size(), 1u);
    ASSERT_EQ(c.instructors().size(), 1u);
    EXPECT_TRUE(c.studentForStudentIdentifier("s1"));
    EXPECT_TRUE(c.studentForStudentIdentifier("s1", *biology));
    EXPECT_FALSE(c.studentForStudentIdentifier("t1"));
    EXPECT_TRUE(c.studentForUsername("ada"));
    EXPECT_FALSE(c.studentForUsername("Ada"));
    EXPECT_EQ(c.classesByClassGroupNameDictionary().at("Science").size(), 1u);
}

// pupild's answer with no profile and one auxiliary user (an assigned student), or a roster
// whose users belong to no class: students without classes. Leaders stay instructors.
TEST(LYClassConfiguration, UsersNoGroupListsAreStudentsSoARosterMayHaveStudentsAndNoClasses) {
    vorn::Dictionary auxiliaryOnly{{kOVKEDUUsersKey, vorn::Array{vorn::Dictionary{{kOVKEDUUserIdentifierKey, "a1"}, {kOVKEDUUserQuorvinIDKey, "noa"},
                                                                                  {kOVKEDUUserNameKey, "Noa Levi"}, {"isAuxilary", true}}}}};
    LYClassConfiguration students(auxiliaryOnly);
    EXPECT_TRUE(students.classes().empty());
    ASSERT_EQ(students.students().size(), 1u);
    EXPECT_TRUE(students.studentForStudentIdentifier("a1")) << "the assigned student can be found";
    EXPECT_TRUE(students.studentForUsername("noa"));

    auto withExtra = profile();
    auto users = *withExtra.array(kOVKEDUUsersKey);
    users.push_back(vorn::Dictionary{{kOVKEDUUserIdentifierKey, "a2"}, {kOVKEDUUserQuorvinIDKey, "ben"}, {"isAuxilary", true}});
    withExtra.set(kOVKEDUUsersKey, users);
    LYClassConfiguration c(withExtra);
    ASSERT_EQ(c.students().size(), 2u);
    EXPECT_EQ(c.students()[1]->username(), "ben");
    EXPECT_FALSE(c.studentForStudentIdentifier("t1")) << "a leader of a class is no student";
    EXPECT_EQ(c.instructors().size(), 1u);
    EXPECT_TRUE(c.classInfoForClassID("7")->students().size() == 1u) << "classes keep their own members";
}

TEST(LYClassConfiguration, WrongTypedFieldsReadAsAbsent) {
    auto c = profile();
    auto nine = LYClassConfiguration(c).classInfoForClassID("9");
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->className(), "");
    EXPECT_TRUE(nine->students().empty());
    c.set(kOVKEDUGroupsKey, "not an array");
    c.set(kOVKEDUUsersKey, vorn::Dictionary{});
    c.set(LYSchoolNameKey, 3);
    LYClassConfiguration broken(c);
    EXPECT_TRUE(broken.classes().empty());
    EXPECT_TRUE(broken.students().empty());
    EXPECT_EQ(broken.schoolName(), "");
}

TEST(LYClassConfiguration, ArchivesSecurelyAsOneRootObject) {
    LYClassConfiguration c(profile());
    auto bytes = c.archivedData();
    ASSERT_TRUE(bytes);
    auto back = LYClassConfiguration::unarchive(*bytes);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ((*back)->dictionary(), c.dictionary());
    EXPECT_EQ((*back)->classes().size(), 2u);

    // Another class's archive, a plain value and a plain dictionary are no roster.
    LYUser other;
    auto foreign = vorn::KeyedArchiver::archivedData(other);
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(LYClassConfiguration::unarchive(*foreign));
    auto plain = vorn::PropertyList::encode(vorn::Value(c.dictionary()));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(LYClassConfiguration::unarchive(*plain));
    const vorn::Data garbage{1, 2, 3};
    EXPECT_FALSE(LYClassConfiguration::unarchive(garbage));
}

TEST(LYUser, DictionaryFormRoundTripsAndRefusesNoIdentity) {
    auto user = LYUser::make();
    user->setUsername("ada");
    user->setIdentifier("s1");
    user->setDisplayName("Ada");
    user->setIsAuditor(true);
    auto back = LYUser::userFromDictionary(user->dictionary());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->username(), "ada");
    EXPECT_TRUE(back->isAuditor());
    EXPECT_FALSE(LYUser::userFromDictionary(vorn::Dictionary{{"username", 5}}));
    EXPECT_EQ(LYUser::fullNameWithFamilyName("Lovelace", "Ada"), "Ada Lovelace");
}

}  // namespace
