// The readers of the device services: locale and machine-info parsing, the
// state file's writes and a broken state file.
#include "DeviceServices/DSComputerName.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSLocale.h"
#include "DeviceServices/DSStorage.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
