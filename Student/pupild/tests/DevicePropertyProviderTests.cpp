// The device's property providers over fixtures under a temporary root: the
// state file, a power-supply folder and hostname files named by preferences,
// and the system-wide notification center of that root.
#include "PUPBatteryLevelPropertyProvider_Vorn.h"
#include "PUPChargingStatePropertyProvider_Vorn.h"
#include "PUPDeviceLockProvider.h"
#include "PUPDeviceOrientationPropertyProvider_Vorn.h"
#include "PUPDisplaysPropertyProvider_Vorn.h"
#include "PUPInterfaceOrientationProvider_Vorn.h"
#include "PUPInstalledApplicationsProvider_Vorn.h"
#include "PUPMutePropertyProvider.h"
#include "PUPNamePropertyProvider.h"
#include "PUPOpenApplicationProvider_Vorn.h"
#include "PUPScreenIsOnPropertyProvider_Vorn.h"
#include "PUPVolumePropertyProvider.h"
#include "PUPVolumePropertyProvider_Vorn.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"

#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class ProviderFixture : public puptest::TemporaryRootFixture {
protected:
    void setting(const char* key, const std::string& value) {
        auto defaults = vorn::UserDefaults::makeForSystem(vorn::kDSPreferencesDomain);
        ASSERT_TRUE(defaults);
        ASSERT_TRUE((*defaults)->setObject(vorn::Value(value), key));
    }
    static void write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }
};

TEST_F(ProviderFixture, LockStateFollowsTheScreenAndTheTeachersLock) {
    auto lock = std::make_shared<PUPDeviceLockProvider>();
    lock->setBackingLockStateProvider(std::make_shared<PUPLockStatePropertyProvider>());
    auto state = lock->lockStateProvider();
    auto passcode = lock->managementLockPasscodeProvider();
    state->beginUpdating();
    EXPECT_EQ(state->value(), vorn::Value(1));
    auto& center = vorn::NotificationCenter::defaultCenter();

    state->setScreenLocked(true);
    EXPECT_EQ(state->value(), vorn::Value(2));
    center.post(kPUPLockLongRunningOperationDidLockNotification, nullptr, {{kPUPLockLongRunningOperationPasscodeKey, "1234"}});
    EXPECT_EQ(state->value(), vorn::Value(3));
    EXPECT_EQ(passcode->value(), vorn::Value("1234"));
    center.post(kPUPLockLongRunningOperationDidUnlockNotification);
    EXPECT_EQ(state->value(), vorn::Value(2));
    EXPECT_TRUE(passcode->value().isNull());
    state->setScreenLocked(false);
    EXPECT_EQ(state->value(), vorn::Value(1));

    center.post(kPUPLockLongRunningOperationDidLockNotification);  // no passcode entry
    EXPECT_TRUE(passcode->value().isNull());
    state->endUpdating();
}

TEST_F(ProviderFixture, VolumeIgnoresStepsOfAtMostTwoToTheMinus52AndMuteFollowsTheVolume) {
    PUPVolumePropertyProvider volume;
    int changes = 0;
    volume.addValueObserver(false, [&] { ++changes; });
    volume.setVolume(1e-17f);  // ≤ 2^-52: no change
    EXPECT_EQ(changes, 0);
    volume.setVolume(0.25f);
    volume.setVolume(0.25f);
    EXPECT_EQ(changes, 1);
    EXPECT_FLOAT_EQ(volume.volume(), 0.25f);

    PUPMutePropertyProvider mute;
    struct Case { float volume; bool muted; } cases[] = {{0.0f, true}, {1e-17f, true}, {-1e-17f, true}, {0.3f, false}, {1.0f, false}};
    for (const auto& c : cases) {
        mute.updateMuteForVolume(c.volume);
        EXPECT_EQ(mute.isMuted(), c.muted) << c.volume;
    }
}

TEST_F(ProviderFixture, VolumeIsReadFromTheControllerAtBegin) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSVolumeKey, 0.75}}, false));
    auto volume = std::make_shared<PUPVolumePropertyProvider_Vorn>();
    volume->beginUpdating();
    EXPECT_DOUBLE_EQ(*volume->value().asReal(), 0.75);
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSVolumeKey, 0.5}}));
    EXPECT_TRUE(pumpUntil([&] { return *volume->value().asReal() == 0.5; }));
    volume->endUpdating();
}

TEST_F(ProviderFixture, ChargingStateMapsUnknownBatteryStatesToZero) {
    struct Case { std::uint64_t battery, charging; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 0}};
    for (const auto& c : cases) EXPECT_EQ(PUPChargingStatePropertyProvider::chargingStateForBatteryState(c.battery), c.charging);
}

TEST_F(ProviderFixture, BatteryComesFromThePowerSupplyFolderAndAMalformedOneKeepsTheInitialValue) {
    write(root + "/power/AC/type", "Mains\n");
    write(root + "/power/BAT0/type", "Battery\n");
    write(root + "/power/BAT0/capacity", "50\n");
    write(root + "/power/BAT0/status", "Charging\n");
    setting(vorn::kDSPowerSupplyPathKey, root + "/power");
    auto level = std::make_shared<PUPBatteryLevelPropertyProvider_Vorn>();
    auto charging = std::make_shared<PUPChargingStatePropertyProvider_Vorn>();
    level->beginUpdating();
    charging->beginUpdating();
    EXPECT_DOUBLE_EQ(*level->value().asReal(), 0.5);
    EXPECT_EQ(charging->value(), vorn::Value(2));

    write(root + "/power/BAT0/capacity", "75\n");
    write(root + "/power/BAT0/status", "Full\n");
    loop.advanceBy(30.0);  // the next poll
    EXPECT_DOUBLE_EQ(*level->value().asReal(), 0.75);
    EXPECT_EQ(charging->value(), vorn::Value(3));
    level->endUpdating();
    charging->endUpdating();

    write(root + "/power/BAT0/capacity", "lots\n");
    auto fresh = std::make_shared<PUPBatteryLevelPropertyProvider_Vorn>();
    fresh->beginUpdating();
    EXPECT_DOUBLE_EQ(*fresh->value().asReal(), -1.0);
    fresh->endUpdating();
}

TEST_F(ProviderFixture, NamePrefersThePrettyHostnameAndFollowsTheFiles) {
    write(root + "/etc/hostname", "vessa-17\n");
    setting(vorn::kDSHostnameFileKey, root + "/etc/hostname");
    setting(vorn::kDSMachineInfoFileKey, root + "/etc/machine-info");
    auto name = std::make_shared<PUPNamePropertyProvider>();
    name->beginUpdating();
    EXPECT_EQ(name->value(), vorn::Value("vessa-17"));
    write(root + "/etc/machine-info", "PRETTY_HOSTNAME=\"Room 4 Vessa\"\n");
    EXPECT_TRUE(pumpUntil([&] { return name->value() == vorn::Value("Room 4 Vessa"); }));
    name->endUpdating();
    EXPECT_EQ(name->value(), vorn::Value("Room 4 Vessa"));  // kept after the end
}

TEST_F(ProviderFixture, ScreenStateIsOnlyOnForAnUnblankedScreenAndAFailedRegistrationForcesZero) {
    auto& center = vorn::SystemNotificationCenter::shared();
    ASSERT_EQ(center.setState(vorn::kDSHasBlankedScreenNotificationName, 0), std::nullopt);
    auto screen = std::make_shared<PUPScreenIsOnPropertyProvider_Vorn>();
    screen->beginUpdating();
    EXPECT_EQ(screen->value(), vorn::Value(1));
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSScreenBlankedKey, 2}}));
    EXPECT_TRUE(pumpUntil([&] { return screen->value() == vorn::Value(0); }));
    screen->endUpdating();

    // A run folder the center cannot use: registration fails.
    std::filesystem::remove_all(root + "/run/notify/names");
    write(root + "/run/notify/names", "not a folder");
    ASSERT_EQ(center.setState(vorn::kDSHasBlankedScreenNotificationName, 0), std::nullopt);
    auto failing = std::make_shared<PUPScreenIsOnPropertyProvider_Vorn>();
    failing->setValue(std::int64_t(1));
    failing->beginUpdating();
    EXPECT_EQ(failing->value(), vorn::Value(0));
}

TEST_F(ProviderFixture, DeviceOrientationFollowsItsStateAndReturnsToZeroAfterTheEnd) {
    ASSERT_EQ(vorn::SystemNotificationCenter::shared().setState(vorn::kDSOrientationNotificationName, 3), std::nullopt);
    auto orientation = std::make_shared<PUPDeviceOrientationPropertyProvider_Vorn>();
    orientation->beginUpdating();
    EXPECT_EQ(orientation->value(), vorn::Value(3));
    orientation->endUpdating();
    EXPECT_EQ(orientation->value(), vorn::Value(0));
}

TEST_F(ProviderFixture, DisplaysChangeOnlyWithTheOrientationOrTheScreen) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSMainScreenScaleKey, 2.0}, {vorn::kDSMainScreenWidthKey, 2000},
                                              {vorn::kDSMainScreenHeightKey, 1500}, {vorn::kDSInterfaceOrientationKey, 3}}, false));
    auto displays = std::make_shared<PUPDisplaysPropertyProvider_Vorn>(std::make_shared<PUPInterfaceOrientationProvider_Vorn>());
    int changes = 0;
    displays->addValueObserver(false, [&] { ++changes; });
    displays->beginUpdating();
    ASSERT_EQ(displays->displays().size(), 1u);
    EXPECT_EQ(displays->displays().front(), OVKDeviceDisplay(2.0, 2000, 1500, 3));
    EXPECT_DOUBLE_EQ(displays->displays().front().frameWidth(), 1000.0);
    EXPECT_EQ(changes, 1);
    displays->updateDisplays();  // the same size and orientation again
    EXPECT_EQ(changes, 1);
    displays->endUpdating();  // not observing: orientation 0
    EXPECT_EQ(displays->displays().front().orientation(), 0u);
    EXPECT_EQ(changes, 2);
}

TEST_F(ProviderFixture, InstalledApplicationsAreSortedAndOnlyUserFacing) {
    auto app = [](const char* id, const char* type, vorn::Array tags = {}) {
        return vorn::Value(vorn::Dictionary{{vorn::kDSApplicationIdentifierKey, id},
                                            {vorn::kDSApplicationShortVersionKey, "1.0"},
                                            {vorn::kDSApplicationTypeKey, type},
                                            {vorn::kDSApplicationTagsKey, std::move(tags)}});
    };
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSInstalledApplicationsKey,
                                              vorn::Array{app("com.quorvin.zeta", "User"), app("com.quorvin.alpha", "System"),
                                                          app("com.quorvin.hidden", "User", {"hidden"}),
                                                          app("com.quorvin.daemon", "Internal")}}},
                                            false));
    auto installed = std::make_shared<PUPInstalledApplicationsProvider_Vorn>();
    installed->beginUpdating();
    auto value = installed->value();
    const auto* list = value.asArray();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(0).asDictionary()->string("bundleIdentifier"), "com.quorvin.alpha");
    EXPECT_EQ(list->at(1).asDictionary()->string("bundleIdentifier"), "com.quorvin.zeta");
    installed->endUpdating();
}

struct LayoutCase {
    const char* name;
    std::vector<vorn::DSDisplayLayoutElement> elements;
    std::vector<std::string> all;
    std::optional<std::string> primary, secondary;
};

TEST_F(ProviderFixture, OpenApplicationsFromTheLayout) {
    using E = vorn::DSDisplayLayoutElement;
    const LayoutCase cases[] = {
        {"split view with floating and picture in picture",
         {{"A", "A", 1}, {"B", "B", 2}, {"C", "C", 7}, {"D", "D", 5}}, {"A", "B", "C", "D"}, "A", "B"},
        {"floating takes the secondary place", {{"A", "A", 1}, {"C", "C", 7}}, {"A", "C"}, "A", "C"},
        {"one app in two roles is listed once", {{"A", "A", 1}, {"A", "A", 5}}, {"A"}, "A", std::nullopt},
        {"the home screen", {{"com.quorvin.deckhall.home", "com.quorvin.deckhall", 1}}, {"com.quorvin.deckhall"},
         "com.quorvin.deckhall", std::nullopt},
        {"a web clip", {{"sceneID:com.quorvin.webclip.8C1F-22", "com.quorvin.webclip-host", 1}},
         {"com.quorvin.webclip.8C1F-22"}, "com.quorvin.webclip.8C1F-22", std::nullopt},
    };
    for (const auto& c : cases) {
        PUPOpenApplicationProvider_Vorn apps([] { return false; });
        apps.updateAppsWithLayout({c.elements});
        vorn::Array expected;
        for (const auto& id : c.all) expected.emplace_back(id);
        EXPECT_EQ(apps.value(), vorn::Value(expected)) << c.name;
        EXPECT_EQ(apps.primaryAppProvider()->value(), c.primary ? vorn::Value(*c.primary) : vorn::Value()) << c.name;
        EXPECT_EQ(apps.secondaryAppProvider()->value(), c.secondary ? vorn::Value(*c.secondary) : vorn::Value()) << c.name;
    }
    (void)sizeof(E);
}

TEST_F(ProviderFixture, OpenApplicationsKeepTheirValuesWhileLockedAndShowTheLoginWindow) {
    bool loginWindow = false;
    PUPOpenApplicationProvider_Vorn apps([&] { return loginWindow; });
    int changes = 0;
    apps.addValueObserver(false, [&] { ++changes; });
    apps.updateAppsWithLayout({{{"A", "A", 1}, {"B", "B", 2}}});
    apps.updateAppsWithLayout({{{"A", "A", 1}, {"B", "B", 2}}});  // same apps: nothing pushed
    EXPECT_EQ(changes, 1);
    apps.updateAppsWithLayout({{{vorn::kDSLockScreenElementIdentifier, "", 0}, {"C", "C", 1}}});
    EXPECT_EQ(apps.value(), vorn::Value(vorn::Array{"A", "B"}));
    loginWindow = true;
    apps.updateAppsWithLayout({{{"C", "C", 1}, {"D", "D", 2}}});
    EXPECT_EQ(apps.value(), vorn::Value(vorn::Array{"com.quorvin.Doorvey"}));
    EXPECT_EQ(apps.primaryAppProvider()->value(), vorn::Value("com.quorvin.Doorvey"));
    EXPECT_TRUE(apps.secondaryAppProvider()->value().isNull());
}

}  // namespace
