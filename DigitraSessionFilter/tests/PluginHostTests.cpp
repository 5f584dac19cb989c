// The plug-in as the event system loads it: through dlopen, its factory and
// function table only.
#include "DigitraTestSupport.h"

#include "DGSessionFilterManager.h"

#include "HID/HIDPlugin.h"
#include "Log/Log.h"
#include "HID/HIDSessionFilter.h"

#include <cstdio>
#include <set>

using namespace digitra::testing;
using vorn::HIDSessionFilterInterface;
using digitra::QueueRef;

namespace {

std::string pluginPath() {
    const char* dir = std::getenv("VORN_TEST_BINARY_DIR");
    return std::string(dir ? dir : "") + "/plugins/DigitraSessionFilter.so";
}

std::array<std::uint8_t, 16> bytesOf(const char* uuid) { return vorn::UUID::fromString(uuid)->bytes(); }

class PluginHostTest : public DigitraFixture {
protected:
    std::shared_ptr<vorn::HIDPlugin> plugin;
    vorn::HIDSessionFilterFactoryFunction factory = nullptr;
    void* instance = nullptr;
    const HIDSessionFilterInterface* table = nullptr;
    int sessionToken = 0;
    vorn::HIDSession* session = reinterpret_cast<vorn::HIDSession*>(&sessionToken);
    QueueRef queue = vorn::DispatchQueue::makeSerial("test.session");

    void SetUp() override {
        auto loaded = vorn::HIDPlugin::load(pluginPath());
        ASSERT_TRUE(loaded) << loaded.error().description();
        plugin = *loaded;
        auto f = plugin->sessionFilterFactory();
        ASSERT_TRUE(f);
        factory = *f;
        instance = factory(nullptr, bytesOf(vorn::kHIDSessionFilterTypeID).data());
        ASSERT_NE(instance, nullptr);
        table = *static_cast<const HIDSessionFilterInterface* const*>(instance);
    }
    void TearDown() override {
        if (instance) {
            EXPECT_EQ(table->release(instance), 0u);
        }
        settle();
    }
};


TEST_F(PluginHostTest, Factory_AnswersOnlyTheSessionFilterTypeAndRegistersTheInstance) {
    EXPECT_EQ(factory(nullptr, bytesOf(vorn::kHIDSessionFilterInterfaceID).data()), nullptr);
    const auto factoryID = *vorn::UUID::fromString("CFBB2DEB-9813-406D-A88F-617D1B25F77D");
    EXPECT_EQ(vorn::HIDPlugin::instanceCount(factoryID), 1u);
    EXPECT_EQ(table->reserved, nullptr);
    EXPECT_EQ(table->filter, table->filter2);
    EXPECT_EQ(table->copyEvent(instance, 11, nullptr, 0), nullptr);
}

TEST_F(PluginHostTest, QueryInterface_RaisesTheCountForEachAcceptedInterface) {
    for (const char* id : {vorn::kHIDSessionFilterInterfaceID, vorn::kHIDSessionFilterInterfaceIDv2, vorn::kHIDRootInterfaceID}) {
        void* out = nullptr;
        EXPECT_EQ(table->queryInterface(instance, bytesOf(id).data(), &out), 0) << id;
        EXPECT_EQ(out, instance);
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(table->queryInterface(instance, bytesOf(vorn::kHIDSessionFilterTypeID).data(), &out), vorn::kHIDNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(table->addRef(instance), 5u);
    for (std::uint32_t expected : {4u, 3u, 2u, 1u}) EXPECT_EQ(table->release(instance), expected);
}

TEST_F(PluginHostTest, OpenCloseAndLogLevel) {
    EXPECT_TRUE(table->getPropertyForClient(instance, "LogLevel", nullptr).isNull());
    EXPECT_FALSE(table->open(instance, nullptr, 0));
    vorn::LogCapture log(vorn::LogLevel::Debug);  // level 7 writes the close line at debug level
    EXPECT_TRUE(table->open(instance, session, 0));
    EXPECT_FALSE(table->open(instance, session, 0));
    EXPECT_EQ(table->getPropertyForClient(instance, "LogLevel", nullptr), vorn::Value(5));
    table->setPropertyForClient(instance, "LogLevel", vorn::Value(7), nullptr);
    EXPECT_EQ(table->getPropertyForClient(instance, "LogLevel", nullptr), vorn::Value(7));
    table->setPropertyForClient(instance, "LogLevel", vorn::Value("9"), nullptr);
    EXPECT_EQ(table->getPropertyForClient(instance, "LogLevel", nullptr), vorn::Value(7));
    EXPECT_TRUE(table->getPropertyForClient(instance, "Other", nullptr).isNull());
    table->close(instance, session, 0);
    EXPECT_TRUE(log.contains("DGSessionFilter: Session opened"));
    EXPECT_TRUE(log.contains("DGSessionFilter: Session closed"));
}

TEST_F(PluginHostTest, ClosedInstance_PassesEventsAndReachesNoManager) {
    auto touch = touchService(0x100);
    table->registerService(instance, touch);
    auto e = vendor(0x100, 0xFF60, 2, {});
    EXPECT_EQ(table->filter(instance, touch, e), e);
    EXPECT_EQ(traces.count(0x2B150084), 0u);
}

TEST_F(PluginHostTest, ConsumedEvent_RunsOnAsNullAndReopeningMakesFreshManagers) {
    auto touch = touchService(0x100);
    auto stylus = stylusService(0x200);
    ASSERT_TRUE(table->open(instance, session, 0));
    table->scheduleWithDispatchQueue(instance, queue);
    table->registerService(instance, touch);
    table->registerService(instance, stylus);
    EXPECT_EQ(traces.count(0x2B15008C), 1u);
    // Device ready: the stylus manager consumes it; the analytics manager then sees null.
    EXPECT_EQ(table->filter(instance, touch, vendor(0x100, 0xFF60, 2, {})), nullptr);
    EXPECT_EQ(table->filter(instance, touch, nullptr), nullptr);

    table->close(instance, session, 0);
    ASSERT_TRUE(table->open(instance, session, 0));
    auto notice = vendor(0x100, 0xFF60, 1, {});
    EXPECT_EQ(table->filter(instance, touch, notice), notice);  // the new manager knows no service yet
    table->unscheduleFromDispatchQueue(instance, queue);
    table->close(instance, session, 0);
}

TEST(PluginExports, TheFourCExportsAreTheOnlyUnmangledNames) {
    const std::string command = "nm -D --defined-only '" + pluginPath() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> unmangled;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        auto name = s.substr(s.find_last_of(' ') + 1);
        name.erase(name.find_last_not_of("\r\n") + 1);
        // Sanitizer builds add their own bookkeeping symbols.
        const bool sanitizer = name.rfind("__odr_asan", 0) == 0 || name.rfind("__asan", 0) == 0 ||
                               name.rfind("__ubsan", 0) == 0 || name.rfind("__sanitizer", 0) == 0;
        if (name.rfind("_Z", 0) != 0 && !sanitizer) unmangled.insert(name);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(unmangled, (std::set<std::string>{"DGSessionFilterFactory", "DigitraSessionFilterVersionNumber",
                                                "DigitraSessionFilterVersionString", "sDGSessionFilterFtbl"}));
}

}  // namespace
