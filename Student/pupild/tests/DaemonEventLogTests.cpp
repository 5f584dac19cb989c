// The daemon's event log end to end: recording while courses are in range,
// the coalesced change notice, and a client's fetch over its session.
#include "DaemonTestSupport.h"

#include "OrvelleKit/OVKFetchLogEventsRequest.h"
#include "OrvelleKit/OVKFetchLogEventsResultObject.h"
#include "PUPMonotonicDateProvider.h"
#include "StudentAdditions.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/Observable.h"
#include "OrvelleKit/OVKClassSessionBrowser.h"
#include "OrvelleKit/OVKConstants.h"

namespace {

using Apps = std::vector<std::string>;

class StubDevice : public PUPEventRecorderDevice {
public:
    vorn::Observable<std::optional<Apps>> apps{Apps{"com.quorvin.notes"}};
    std::uint64_t lockState() const override { return kPUPDeviceLockStateUnlocked; }
    std::optional<Apps> allOpenApplications() const override { return apps.get(); }
    std::uint64_t platform() const override { return 1; }
    vorn::ObservationToken addObserverForKeyPath(const std::string& keyPath, bool,
                                                 std::function<void()> didChange) override {
        if (keyPath != OVKDeviceAllOpenApplicationsKey) return {};
        return apps.addObserver(this, vorn::ObservingOptions::None, [didChange](const auto&) { didChange(); });
    }
    void removeObserverForKeyPath(const std::string&, vorn::ObservationToken token) override { apps.removeObserver(token); }
};

const RKMControlGroupIdentifier kCourse(*vorn::UUID::fromString("2F1C1E0B-7D55-4C4A-9B0E-4B6A8F3C2D11"), 7);

class DaemonEventLogTest : public puptest::DaemonFixture {
protected:
    std::shared_ptr<StubDevice> device = std::make_shared<StubDevice>();

    void SetUp() override {
        DaemonFixture::SetUp();
        remakeDaemon(std::make_shared<PUPMonotonicDateProvider>(PUPMonotonicDateProvider::ProcessInfo{
                         [this] { return loop.manualClock().now(); }, [] { return std::string("boot-A"); }}),
                     device);
    }

    // The primary apps of the events a fetch hands out; each client fetches on from where its previous fetch ended.
    std::map<const puptest::Client*, std::pair<vorn::Date, std::string>> cursors;
    std::vector<std::string> fetchedApps(puptest::Client& client) {
        auto request = std::make_shared<OVKFetchLogEventsRequest>();
        if (auto cursor = cursors.find(&client); cursor != cursors.end()) {
            request->setCursorDate(cursor->second.first);
            request->setSessionToken(cursor->second.second);
        }
        auto operation = send(client, request);
        EXPECT_EQ(operation->error(), std::nullopt) << operation->error()->description();
        auto result = std::dynamic_pointer_cast<OVKFetchLogEventsResultObject>(operation->resultObject());
        if (!result || !result->eventLog()) return {"(no result)"};
        cursors[&client] = {result->currentDate(), result->sessionToken()};
        std::vector<std::string> primaries;
        for (const auto& event : result->eventLog()->decodedEvents()) {
            const auto* primary = event->userInfo().find(OVKOpenAppsDidChangeEventPrimaryBundleIdentifierUserInfoKey);
            primaries.push_back(primary ? *primary->asString() : "");
        }
        return primaries;
    }
};

TEST_F(DaemonEventLogTest, RecordsWhileCoursesAreInRangeAndAnnouncesOnceASecond) {
    auto client = connectLocal();
    client->session->setResultClasses(vorn::CodingClasses().add<OVKFetchLogEventsResultObject>().add<OVKEventLog>());
    auto events = [&] { return client->recorder->count(OVKLogEventsDidChangeNotificationName); };
    EXPECT_TRUE(vorn::directoryExists(*StudentAdditions::eventDatabaseDirectoryURL()));

    // The browser's report (never started here: nothing is sent).
    auto browser = OVKClassSessionBrowser::make();
    daemon->didUpdateInRangeClassSessions(*browser, {RKMControlSessionIdentifier(kCourse)});
    EXPECT_TRUE(daemon->eventRecorder()->isRecording());
    ASSERT_NE(daemon->stateDictionary().find("OVKEventRecordingKey")->asBool(), nullptr);
    EXPECT_TRUE(*daemon->stateDictionary().find("OVKEventRecordingKey")->asBool());
    loop.advanceBy(0.5);
    device->apps = Apps{"com.quorvin.notes", "com.quorvin.maps"};
    loop.advanceBy(0.49);
    EXPECT_EQ(events(), 0u);
    loop.advanceBy(0.02);
    ASSERT_TRUE(pumpUntil([&] { return events() == 1; }));
    // The device's own client reads the whole log; a session without a course reads from now.
    EXPECT_EQ(fetchedApps(*client), (Apps{"com.quorvin.notes", "com.quorvin.maps"}));
    auto teacher = connectRemote();
    teacher->session->setResultClasses(vorn::CodingClasses().add<OVKFetchLogEventsResultObject>().add<OVKEventLog>());
    EXPECT_EQ(fetchedApps(*teacher), Apps{});
    loop.advanceBy(0.5);
    device->apps = Apps{"com.quorvin.maps"};
    loop.advanceBy(0.1);
    EXPECT_EQ(fetchedApps(*client), (Apps{"com.quorvin.maps"}));
    EXPECT_EQ(fetchedApps(*teacher), (Apps{"com.quorvin.maps"}));
    loop.advanceBy(1.0);
    ASSERT_TRUE(pumpUntil([&] { return events() == 2; }));

    // The last course leaves range: the log is emptied and nothing more is recorded.
    daemon->didUpdateInRangeClassSessions(*browser, {});
    device->apps = Apps{};
    EXPECT_EQ(fetchedApps(*client), Apps{});
    loop.advanceBy(5);
    EXPECT_EQ(events(), 2u);
    ASSERT_NE(daemon->stateDictionary().find("OVKEventRecordingKey")->asBool(), nullptr);
    EXPECT_FALSE(*daemon->stateDictionary().find("OVKEventRecordingKey")->asBool());
}

}  // namespace
