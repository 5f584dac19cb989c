#include "ConfigurationTestSupport.h"

#include "PUPAppLockLongRunningOperation.h"
#include "PUPDaemon.h"
#include "PUPEmptyOperation.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/UserDefaults.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKError.h"

#include <climits>
#include <cstdlib>

namespace {

using Type = PUPControlGroupEnrollmentRecord::Type;
using vorn::Dictionary;
using vorn::Value;

class ConfigurationInterfaceTest : public puptest::ConfigurationFixture {
protected:
    std::shared_ptr<PUPDaemon> daemon;
    std::shared_ptr<vorn::KIPConnection> client;

    void SetUp() override {
        ConfigurationFixture::SetUp();
        daemon = makeDaemon();
    }
    void TearDown() override {
        if (client) client->invalidate();
        loop.runUntilIdle();
        client.reset();
        daemon.reset();
        ConfigurationFixture::TearDown();
    }

    // This test program's entitlements, as the registry gives them to whoever runs it.
    void entitle(const Dictionary& rights) {
        char self[PATH_MAX];
        ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
        ASSERT_TRUE(vorn::createDirectory(root + "/system/entitlements"));
        ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/entitlements/tests.plist",
                                                Value(Dictionary{{self, Value(rights)}})));
    }
    // A client of the daemon's own listener.
    void connect() {
        ASSERT_EQ(daemon->resumeListener(), std::nullopt);
        if (client) client->invalidate();
        client = vorn::KIPConnection::make(kPUPDaemonServiceName);
        client->resume();
    }
    vorn::Expected<Dictionary> call(const std::string& operation, Dictionary arguments = {}) {
        std::optional<vorn::Expected<Dictionary>> reply;
        client->call(operation, std::move(arguments), [&](vorn::Expected<Dictionary> r) { reply = std::move(r); });
        EXPECT_TRUE(loop.runUntil([&] { return reply.has_value(); }, 10.0)) << operation;
        return reply ? *reply : vorn::makeUnexpected(vorn::Error("test", 0));
    }
};

Dictionary profile() {
    return {{kOVKEDUOrganizationUUIDKey, "6A1B1A7E-0000-4000-8000-000000000001"},
            {kOVKEDUUsersKey, Value(vorn::Array{Value(Dictionary{{kOVKEDUUserIdentifierKey, "ada"}})})}};
}

TEST_F(ConfigurationInterfaceTest, AConfigurationClientSetsAndFetchesOverTheSocket) {
    entitle({{kPUPConfigurationEntitlement, true}});
    connect();
    ASSERT_TRUE(call("setConfiguration", {{"configuration", Value(profile())}}));
    ASSERT_TRUE(manager->upsertUserDictionary({{kOVKEDUUserIdentifierKey, "grace"}}));
    auto fetched = call("fetchConfiguration");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(*fetched->dictionary("configuration"), *manager->effectiveManagedConfiguration());
    EXPECT_EQ(fetched->dictionary("configuration")->array(kOVKEDUUsersKey)->size(), 2u);

    ASSERT_TRUE(call("setActiveStudentIdentifier", {{"identifier", "ada"}}));
    EXPECT_EQ(manager->activeUserIdentifier(), "ada");
    ASSERT_TRUE(call("setActiveStudentIdentifier"));
    EXPECT_EQ(manager->activeUserIdentifier(), std::nullopt);
    // The login window may send it without wanting a reply.
    client->send("setActiveStudentIdentifier", {{"identifier", "grace"}});
    EXPECT_TRUE(loop.runUntil([&] { return manager->activeUserIdentifier() == "grace"; }, 10.0));
    client->send("setActiveStudentIdentifier");
    EXPECT_TRUE(loop.runUntil([&] { return !manager->activeUserIdentifier(); }, 10.0));

    ASSERT_TRUE(call("setConfiguration"));  // none clears the profile, also when it is clear already
    ASSERT_TRUE(call("setConfiguration"));
    fetched = call("fetchConfiguration");
    ASSERT_TRUE(fetched);
    EXPECT_FALSE(fetched->contains("configuration"));
    EXPECT_TRUE(daemon->taskServer()->clientSessions().empty());  // no task session for a configuration client
}

TEST_F(ConfigurationInterfaceTest, TypeAndAdHocConfigurationAnswerAsTheSettingsPaneExpects) {
    entitle({{kPUPConfigurationEntitlement, true}});
    connect();
    auto type = call("fetchConfigurationType");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->integer("configurationType"), 0);

    setRegime({Type::AdHoc});
    const Dictionary information{{kOVKAdHocConfigurationStudentGivenNameKey, "Ada"}};
    ASSERT_TRUE(call("setAdHocConfiguration", {{"configuration", Value(Dictionary{
                                                    {kOVKAdHocConfigurationEnabledKey, true},
                                                    {kOVKAdHocConfigurationDefaultStudentInformationKey, Value(information)}})}}));
    type = call("fetchConfigurationType");
    EXPECT_EQ(type->integer("configurationType"), 2);
    // The flat form a shell sends reaches the manager as the same dictionary.
    ASSERT_TRUE(call("setAdHocConfiguration",
                     {{std::string("configuration.") + kOVKAdHocConfigurationEnabledKey, true},
                      {std::string("configuration.") + kOVKAdHocConfigurationDefaultStudentInformationKey + "." +
                           kOVKAdHocConfigurationStudentGivenNameKey,
                       "Ada"}}));
    auto adHoc = call("fetchAdHocConfiguration");
    ASSERT_TRUE(adHoc);
    const auto& configuration = *adHoc->dictionary("configuration");
    EXPECT_TRUE(configuration.boolValue(kOVKAdHocConfigurationEnabledKey));
    EXPECT_FALSE(configuration.boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey));
    EXPECT_EQ(configuration.number(kOVKAdHocConfigurationAutoAssistModifiableKey), 1);
    EXPECT_FALSE(configuration.boolValue(kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey));
    EXPECT_EQ(*configuration.dictionary(kOVKAdHocConfigurationDefaultStudentInformationKey), information);

    setRegime({Type::Managed});
    adHoc = call("fetchAdHocConfiguration");
    const auto& managed = *adHoc->dictionary("configuration");
    EXPECT_TRUE(managed.boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey));
    EXPECT_EQ(managed.number(kOVKAdHocConfigurationAutoAssistModifiableKey), 0);
    EXPECT_FALSE(managed.contains(kOVKAdHocConfigurationDefaultStudentInformationKey));
}

TEST_F(ConfigurationInterfaceTest, BadArgumentsRefusedWritesAndTheResourceCacheAnswerWithErrors) {
    entitle({{kPUPConfigurationEntitlement, true}});
    connect();
    struct Case {
        const char* operation;
        Dictionary arguments;
        vorn::Error error;
    };
    const Case cases[] = {
        {"setAdHocConfiguration", {}, OVKInvalidParameterError("configuration")},
        {"setAdHocConfiguration", {{"configuration", "text"}}, OVKInvalidParameterError("configuration")},
        {"setConfiguration", {{"configuration", 3}}, OVKInvalidParameterError("configuration")},
        {"setActiveStudentIdentifier", {{"identifier", 5}}, OVKInvalidParameterError("identifier")},
        {"studentDidAuthenticate", {}, OVKInvalidParameterError("student")},
        {"fetchResourceFromURL", {}, OVKInvalidParameterError("url")},
        // A host the configuration does not name is refused before any connection.
        {"fetchResourceFromURL", {{"url", "https://school.example/photo.png"}}, OVKInvalidParameterError("request.resourceURL")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        auto reply = call(c.operation, c.arguments);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.error);
    }
    // A write the store refuses is OrvelleKit error 7, and nothing changes.
    // A folder where the file should be (the daemon's own folder holds its event log, so it stays).
    const std::string adHocFile = root + "/users/student/Library/pupild/AdHocConfiguration.plist";
    std::filesystem::remove_all(adHocFile);
    ASSERT_TRUE(vorn::createDirectory(adHocFile + "/blocked"));
    auto refused = call("setAdHocConfiguration", {{"configuration", Value(Dictionary{})}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), OVKErrorWithCodeAndUserInfo(7));
    EXPECT_TRUE(call("studentDidAuthenticate", {{"student", Value(Dictionary{{kOVKEDUUserIdentifierKey, "ada"}})}}));
    auto restrictions = call("fetchSetOfActiveRestrictionUUIDsForClientType", {{"clientType", 2}});
    ASSERT_TRUE(restrictions);
    EXPECT_TRUE(restrictions->array("restrictionUUIDs")->empty());
}

TEST_F(ConfigurationInterfaceTest, PeersWithoutTheConfigurationEntitlementAreRefused) {
    const Dictionary rights[] = {{}, {{kPUPConfigurationEntitlement, false}}, {{kPUPConfigurationEntitlement, "YES"}}};
    for (const auto& entitlements : rights) {
        SCOPED_TRACE(Value(entitlements).description());
        entitle(entitlements);
        connect();
        auto reply = call("fetchConfiguration");
        ASSERT_FALSE(reply);
        EXPECT_TRUE(reply.error().is(vorn::kKIPErrorDomain, vorn::kKIPErrorConnectionInvalid));
        client->invalidate();
        loop.runUntilIdle();
    }
}

TEST_F(ConfigurationInterfaceTest, AnAppLockHoldingExclusivityIsTheOnlyActiveRestriction) {
    auto context = std::make_shared<PUPTaskOperationContext>();
    struct NullDelegate : PUPTaskOperationDelegate {
        void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
    };
    auto delegate = std::make_shared<NullDelegate>();
    std::weak_ptr<PUPTaskOperationDelegate> none = delegate;
    auto appLock = std::make_shared<PUPAppLockLongRunningOperation>(std::make_shared<OVKEmptyRequest>(), context, none);
    auto other = std::make_shared<PUPEmptyOperation>(std::make_shared<OVKEmptyRequest>(), context, none);
    using Set = std::set<std::string>;
    EXPECT_EQ(PUPDaemon::activeRestrictionUUIDsForExclusiveOperations({}), Set{});
    EXPECT_EQ(PUPDaemon::activeRestrictionUUIDsForExclusiveOperations({other}), Set{});
    EXPECT_EQ(PUPDaemon::activeRestrictionUUIDsForExclusiveOperations({other, appLock, appLock}),
              Set{OVKRestrictionClientAppLockIdentifier});
}

}  // namespace
