#include "OrvelleKit/OVKDevice.h"
#include "OrvelleKit/OVKPrivateIdentity.h"

#include "TempRoot.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

TEST(OVKDevice, EveryPropertyKeyIsObservableAndChangesOnlyOnARealChange) {
    OVKDevice device("DEVICE-1");
    EXPECT_GE(OVKDevice::allPropertyKeys().size(), 33u);
    EXPECT_TRUE(OVKDevice::isPropertyKey(OVKDeviceNameKey));
    EXPECT_FALSE(OVKDevice::isPropertyKey("NoSuchKey"));
    std::vector<vorn::Value> seen;
    static int context;
    device.property(OVKDeviceVolumeKey).addObserver(&context, vorn::ObservingOptions::New, [&](const auto& change) {
        seen.push_back(*change.newValue);
    });
    device.setValueForKey(OVKDeviceVolumeKey, 0.5);
    device.setValueForKey(OVKDeviceVolumeKey, 0.5);
    device.setValueForKey(OVKDeviceVolumeKey, 0.25);
    EXPECT_EQ(seen, (std::vector<vorn::Value>{0.5, 0.25}));
    device.setValueForKey(OVKDeviceNameKey, "Room 4");
    EXPECT_EQ(device.valuesForKeys({OVKDeviceNameKey, OVKDeviceVolumeKey, OVKDeviceMutedKey}),
              (vorn::Dictionary{{OVKDeviceNameKey, "Room 4"}, {OVKDeviceVolumeKey, 0.25}}));
    EXPECT_TRUE(device.valueForKey("NoSuchKey").isNull());
}

TEST(OVKDeviceDeathTest, UnknownPropertyKeyIsAProgrammingError) {
    OVKDevice device("DEVICE-1");
    EXPECT_DEATH(device.property("NoSuchKey"), "Invalid parameter not satisfying");
}

TEST(OVKPrivateIdentity, DictionaryAndArchiveRoundTripAndWrongTypesGiveNone) {
    OVKPrivateIdentity identity;
    identity.setIdentityPersistentId(vorn::Data{1, 2});
    identity.setStagedIdentityPersistentId(vorn::Data{3});
    identity.setCommonNamePrefix("member: 42");
    EXPECT_EQ(OVKPrivateIdentity::initWithDictionary(identity.dictionaryValue()), identity);
    auto bytes = vorn::KeyedArchiver::archivedData(identity);
    ASSERT_TRUE(bytes);
    auto decoded = vorn::KeyedUnarchiver::unarchivedObject<OVKPrivateIdentity>(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(**decoded, identity);
    EXPECT_EQ(OVKPrivateIdentity::initWithDictionary({}), OVKPrivateIdentity());
    EXPECT_FALSE(OVKPrivateIdentity::initWithDictionary({{"IdentityPersistentID", "text"}}));
    EXPECT_FALSE(OVKPrivateIdentity::initWithDictionary({{"CommonNamePrefix", 1}}));
}

TEST(OVKPrivateIdentity, FreshIdentityLivesInTheKeychainWithThePrefix) {
    TempRoot root;
    auto fresh = OVKPrivateIdentity::freshPrivateIdentityWithCommonNamePrefix("member: 42");
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->identityPersistentId());
    auto identity = OVKKeychainProvider::sharedProvider().keychain()->identityWithPersistentID(*fresh->identityPersistentId());
    ASSERT_TRUE(identity);
    ASSERT_EQ(identity->certificate()->commonNames().size(), 1u);
    EXPECT_EQ(identity->certificate()->commonNames()[0].rfind("member: 42 ", 0), 0u);
}

}  // namespace

#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/OVKFeaturePermissionResultObject.h"
#include "OrvelleKit/OVKSecureCodedUserDefaultsObject.h"

namespace {

TEST(OVKSecureCodedUserDefaultsObject, StoredObjectSurvivesAndForeignClassesReadAsNone) {
    TempRoot root;
    auto defaults = vorn::UserDefaults::makeForSystem("com.quorvin.test.secure");
    ASSERT_TRUE(defaults);
    OVKSecureCodedUserDefaultsObject stored(*defaults, "Permission", vorn::CodingClasses().add<OVKFeaturePermissionResultObject>());
    auto permission = std::make_shared<OVKFeaturePermissionResultObject>();
    permission->setPermission(3);
    permission->setModifiable(true);
    ASSERT_TRUE(stored.setValue(permission));
    auto again = stored.value<OVKFeaturePermissionResultObject>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->permission(), 3u);
    EXPECT_TRUE(again->isModifiable());

    // An archive of a class not admitted (here: an invitation) reads as none.
    OVKSecureCodedUserDefaultsObject other(*defaults, "Permission", vorn::CodingClasses());
    EXPECT_FALSE(other.value());
    auto invitation = std::make_shared<OVKCourseInvitation>();
    invitation->setCourseName("Physics");
    ASSERT_TRUE(other.setValue(invitation));
    EXPECT_FALSE(stored.value());
    ASSERT_TRUE(stored.setValue(nullptr));
    EXPECT_FALSE((*defaults)->objectForKey("Permission"));
}

}  // namespace
