// A re-evaluation of the configuration manager in steady state (50 ad-hoc
// records of 3 anchors each, every identity valid and staged far off: no key
// generation, no write) against the bare property-list decode of the same
// records file.
#include "BenchSummary.h"

#include "PUPCloudConfiguration.h"
#include "PUPConfigurationManager.h"
#include "PUPFileBackedDirectoryDataStore.h"
#include "StudentAdditions.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include <cstdio>
#include <filesystem>
#include <stdlib.h>

namespace {

constexpr int kRecords = 50;
constexpr int kAnchors = 3;

struct World {
    vorn::TestRunLoop loop;
    std::string root;
    std::shared_ptr<PUPConfigurationManager> manager;
    vorn::Data recordsFile;

    World() {
        char pattern[] = "/tmp/pupild-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        StudentAdditions::setCurrentUserName("student");
        OVKKeychainProvider::sharedProvider().reset();
        auto keychain = OVKKeychainProvider::sharedProvider().keychain();
        const vorn::UUID organization = vorn::UUID::random();
        vorn::Dictionary records;
        for (int i = 0; i < kRecords; ++i) {
            RKMControlGroupIdentifier group(organization, std::uint16_t(i + 1));
            vorn::Array anchors;
            for (int a = 0; a < kAnchors; ++a) {
                auto teacher = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("teacher"));
                vorn::Data reference = *keychain->addCertificate(*(*teacher)->certificate(), OVKPupilDaemonKeychainGroupIdentifier);
                anchors.emplace_back(std::move(reference));
            }
            auto student = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: s x"));
            auto active = *keychain->addIdentity(**student, OVKOrvelleKeychainGroupIdentifier);
            vorn::Dictionary set;
            set.set("activeIdentityPersistentID", active);
            set.set("userIdentifier", "BASE");
            set.set("groupIdentifier", group.stringValue());
            vorn::Dictionary groupUser;
            groupUser.set(kOVKEDUUserIdentifierKey, "ada");
            vorn::Dictionary record;
            record.set("GroupIdentifier", group.stringValue());
            record.set("GroupDisplayName", "Course " + std::to_string(i));
            record.set("AnchorCertificatePersistentIDs", std::move(anchors));
            record.set("RollingCourseIdentitySet", std::move(set));
            record.set("GroupUser", std::move(groupUser));
            records.set(group.stringValue(), std::move(record));
        }
        PUPFileBackedDirectoryDataStore user(root + "/users/student/Library/pupild");
        user.pup_setPlistObject(vorn::Value(records), "AdHocEnrollmentRecords.plist");
        vorn::Dictionary configuration;
        configuration.set(kOVKAdHocConfigurationEnabledKey, true);
        configuration.set(kOVKAdHocConfigurationStudentIdentifierKey, "BASE");
        configuration.set(kOVKAdHocConfigurationAutoAssistEnabledKey, true);
        user.pup_setPlistObject(vorn::Value(std::move(configuration)), "AdHocConfiguration.plist");
        PUPConfigurationManager::Stores stores;
        stores.featureDataStore = std::make_shared<OVKFeatureDataStore_Vorn>(root + "/features");
        stores.cloudConfiguration = std::make_shared<PUPCloudConfiguration>();
        manager = std::make_shared<PUPConfigurationManager>(std::move(stores));
        recordsFile = *vorn::readFile(root + "/users/student/Library/pupild/AdHocEnrollmentRecords.plist");
        if (manager->configurationType() != 2 || manager->visibleGroupEnrollmentRecords().size() != kRecords)
            std::fprintf(stderr, "bench setup: unexpected configuration\n");
    }
    ~World() {
        manager.reset();
        OVKKeychainProvider::sharedProvider().reset();
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
};

World& world() {
    static World w;
    return w;
}

void BM_ReevaluationSteadyState(benchmark::State& state) {
    auto& w = world();
    const auto before = std::filesystem::last_write_time(w.root + "/users/student/Library/pupild/AdHocEnrollmentRecords.plist");
    for (auto _ : state) w.manager->updateEffectiveConfiguration();
    if (std::filesystem::last_write_time(w.root + "/users/student/Library/pupild/AdHocEnrollmentRecords.plist") != before)
        state.SkipWithError("the steady state wrote the records file");
    state.SetItemsProcessed(state.iterations());
}

void BM_BareRecordsDecode(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(vorn::PropertyList::decode(w.recordsFile));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ReevaluationSteadyState);
BENCHMARK(BM_BareRecordsDecode);

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    return vorn::bench::runAndSummarize(argc, argv,
                                        {{"re-evaluation of 50 ad-hoc records", "BM_ReevaluationSteadyState",
                                          "BM_BareRecordsDecode", Metric::NanosecondsPerIteration}});
}
