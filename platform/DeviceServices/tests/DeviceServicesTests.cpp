// The readers of the device services: locale and machine-info parsing, the
// state file's writes and a broken state file.
#include "DeviceServices/DSAudioSystemController.h"
#include "DeviceServices/DSComputerName.h"
#include "DeviceServices/DSMediaRemote.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSLocale.h"
#include "DeviceServices/DSStorage.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>

namespace {

TEST(DeviceServicesLocale, IdentifiersComeWithoutEncodingOrModifier) {
    struct Case { const char* environment; const char* identifier; } cases[] = {
        {"en_GB.UTF-8", "en_GB"}, {"de_DE@euro", "de_DE"}, {"fr", "fr"}, {"C", "en_US_POSIX"}, {"POSIX", "en_US_POSIX"},
        {"", "en_US_POSIX"}, {"C.UTF-8", "en_US_POSIX"}, {"pt-BR", "pt_BR"}};
    for (const auto& c : cases) EXPECT_EQ(vorn::DSLocale::localeIdentifierFromEnvironmentValue(c.environment), c.identifier) << c.environment;
}

TEST(DeviceServicesName, PrettyHostnameIsReadAsTheFileFormatWritesIt) {
    struct Case { const char* text; std::optional<std::string> name; } cases[] = {
        {"PRETTY_HOSTNAME=\"Room 4 Vessa\"\n", "Room 4 Vessa"},
        {"CHASSIS=tablet\nPRETTY_HOSTNAME='Ada \"Lab\"'\n", "Ada \"Lab\""},
        {"PRETTY_HOSTNAME=Lab\\ 2\n", "Lab 2"},
        {"PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"CHASSIS=tablet\n", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(vorn::DSComputerName::prettyHostnameFromMachineInfo(c.text), c.name) << c.text;
}

class DeviceStateFile : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/deviceservices-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
    }
    void TearDown() override {
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
};

TEST_F(DeviceStateFile, UpdatesMergeAndNullRemovesAKey) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSModelKey, "Vessa Air"}, {vorn::kDSVolumeKey, 0.5}}, false));
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSVolumeKey, vorn::Value()}, {vorn::kDSHomeScreenLockedKey, true}}, false));
    auto state = vorn::DSDeviceState::read();
    EXPECT_EQ(state.string(vorn::kDSModelKey), "Vessa Air");
    EXPECT_FALSE(state.contains(vorn::kDSVolumeKey));
    EXPECT_TRUE(state.boolValue(vorn::kDSHomeScreenLockedKey));
}

TEST_F(DeviceStateFile, ABrokenFileReadsAsEmptyAndIsReplacedByTheNextWrite) {
    std::filesystem::create_directories(std::filesystem::path(vorn::DSDeviceState::path()).parent_path());
    std::ofstream(vorn::DSDeviceState::path()) << "<plist><dict><key>Model";
    EXPECT_TRUE(vorn::DSDeviceState::read().empty());
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSModelKey, "Vessa"}}, false));
    EXPECT_EQ(vorn::DSDeviceState::read().string(vorn::kDSModelKey), "Vessa");
}

TEST_F(DeviceStateFile, StatesOfTheNamesThatCarryOne) {
    EXPECT_EQ(vorn::DSDeviceState::notificationStateForKey(vorn::kDSHomeScreenLockedKey, true), 1u);
    EXPECT_EQ(vorn::DSDeviceState::notificationStateForKey(vorn::kDSScreenBlankedKey, 3), 3u);
    EXPECT_EQ(vorn::DSDeviceState::notificationStateForKey(vorn::kDSDeviceOrientationKey, -4), 0u);
    EXPECT_FALSE(vorn::DSDeviceState::notificationStateForKey(vorn::kDSModelKey, "x"));
    EXPECT_GT(vorn::DSStorage::availableBytes(), 0u);
}


namespace media {

using vorn::Dictionary;

vorn::Value receiver(const char* uid, bool screen, const char* pin = nullptr, bool busy = false) {
    Dictionary d{{vorn::kDSRouteUIDKey, uid}, {vorn::kDSRouteNameKey, std::string("Room ") + uid},
                 {vorn::kDSRouteSupportsWirelessDisplayKey, screen}};
    if (pin) {
        d.set(vorn::kDSRouteRequiresPasswordKey, true);
        d.set(vorn::kDSRoutePasswordTypeKey, 2);
        d.set(vorn::kDSRoutePasswordKey, pin);
    }
    if (busy) d.set(vorn::kDSRouteBusyKey, true);
    return vorn::Value(d);
}

std::int64_t lastStatus(std::string& uid) {
    auto state = vorn::DSDeviceState::read();
    auto status = state.dictionary(vorn::kDSRouteStatusKey);
    uid = status ? status->string(vorn::kDSRouteUIDKey).value_or("") : "";
    return status ? status->integer("Status") : -100;
}

TEST_F(DeviceStateFile, SimulatedReceiver_IsAsStrictAsAReal) {
    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSRoutesKey, vorn::Array{receiver("A", true), receiver("P", false, "1234"), receiver("B", false, nullptr, true)}}}, false));
    auto& remote = vorn::DSMediaRemote::shared();
    auto routes = vorn::DSMediaRemote::pickableRoutesFromState(3);
    ASSERT_EQ(routes.size(), 5u);  // the device, A, A-screen, P, B
    EXPECT_EQ(routes[0].asDictionary()->string(vorn::kDSRouteTypeKey), vorn::kDSDefaultPickableRouteType);
    EXPECT_EQ(routes[2].asDictionary()->string(vorn::kDSRouteUIDKey), "A-screen");
    for (const auto& r : routes) EXPECT_FALSE(r.asDictionary()->contains(vorn::kDSRoutePasswordKey));
    EXPECT_TRUE(vorn::DSMediaRemote::pickableRoutesFromState(0).empty());

    struct Row { const char* uid; std::optional<std::string> password; std::int64_t status; } rows[] = {
        {"Z", std::nullopt, 4}, {"B", std::nullopt, 3}, {"P", std::nullopt, 1}, {"P", "9999", 2}, {"P", "1234", 0}, {"A-screen", std::nullopt, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uid);
        remote.pickRoute(Dictionary{{vorn::kDSRouteUIDKey, row.uid}}, row.password, 0);
        std::string uid;
        EXPECT_EQ(lastStatus(uid), row.status);
        EXPECT_EQ(uid, row.uid);
        auto state = vorn::DSDeviceState::read();
        auto picked = state.dictionary(vorn::kDSPickedRouteKey);
        if (row.status == 0) {
            ASSERT_TRUE(picked);
            EXPECT_EQ(picked->string(vorn::kDSRouteUIDKey), row.uid);
        }
    }
    remote.pickRoute(vorn::DSMediaRemote::localDeviceRoute(), std::nullopt, 0);
    EXPECT_EQ(vorn::DSMediaRemote::currentRoute().string(vorn::kDSRouteTypeKey), vorn::kDSDefaultPickableRouteType);
}

TEST_F(DeviceStateFile, VolumeCategory_RefusesBadValuesAndRemembersTheMutedVolume) {
    auto& audio = vorn::DSAudioSystemController::shared();
    EXPECT_FALSE(audio.setVolumeForCategory("Ringer", 0.5f));
    for (float bad : {std::nanf(""), 1.5f, -0.1f, std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(audio.setVolumeForCategory(vorn::kDSAudioVideoCategory, bad)) << bad;
    EXPECT_FALSE(audio.volumeBeforeMute());
    ASSERT_TRUE(audio.setVolumeForCategory(vorn::kDSAudioVideoCategory, 0.3f));
    ASSERT_TRUE(audio.setVolumeForCategory(vorn::kDSAudioVideoCategory, 0.0f));
    ASSERT_TRUE(audio.setVolumeForCategory(vorn::kDSAudioVideoCategory, 0.0f));  // a second mute keeps what the first replaced
    EXPECT_FLOAT_EQ(audio.volumeBeforeMute().value_or(-1), 0.3f);
    EXPECT_FLOAT_EQ(*audio.volumeForCategory(vorn::kDSAudioVideoCategory), 0.0f);
}

TEST_F(DeviceStateFile, PauseCommand_IsRefusedWhenNothingPlays) {
    auto& remote = vorn::DSMediaRemote::shared();
    EXPECT_FALSE(remote.sendCommand(vorn::DSMediaRemote::kPauseCommand, {}));
    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSNowPlayingKey, Dictionary{{vorn::kDSNowPlayingBundleIdentifierKey, "com.quorvin.music"},
                                             {vorn::kDSNowPlayingPlaybackStateKey, "playing"}}}}, false));
    EXPECT_FALSE(remote.sendCommand(42, {}));
    EXPECT_TRUE(remote.sendCommand(vorn::DSMediaRemote::kPauseCommand, {}));
    EXPECT_EQ(vorn::DSDeviceState::read().dictionary(vorn::kDSNowPlayingKey)->string(vorn::kDSNowPlayingPlaybackStateKey), "paused");
}

}  // namespace media

}  // namespace
