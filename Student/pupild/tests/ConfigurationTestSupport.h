// A configuration manager over a fresh temporary root with its own feature
// data store and cloud configuration, and an image store that records removals.
#pragma once

#include "PUPCloudConfiguration.h"
#include "PUPConfigurationManager.h"
#include "PUPDaemon.h"
#include "StudentAdditions.h"

#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace puptest {

struct RecordingImageStore : OVKKeyedDataStoreProtocol {
    std::vector<std::string> removed;
    vorn::Expected<void> setData(const std::optional<vorn::Data>&, const std::string&) override { return {}; }
    vorn::Expected<std::optional<vorn::Data>> dataForKey(const std::string&) override { return std::nullopt; }
    vorn::Expected<void> removeDataForKey(const std::string& key) override {
        removed.push_back(key);
        return {};
    }
    vorn::Expected<void> removeAllData() override { return {}; }
};

// A school-roster library whose records a test sets.
struct FixedCourseLibrary : PUPCourseLibrary {
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
    std::shared_ptr<OVKIdentity> identity;                  // the student's, for every course
    std::vector<std::shared_ptr<OVKCertificate>> anchors;   // the teachers', for every course
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> enrollmentRecords() const override { return records; }
    std::shared_ptr<OVKIdentity> clientIdentityForCourseIdentifier(const RKMControlGroupIdentifier&) override { return identity; }
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForCourseIdentifier(
        const RKMControlGroupIdentifier&) override {
        return anchors;
    }
    void setEnrollmentRecordsObserver(std::function<void()>) override {}
};

inline const vorn::UUID kRegimeOrganization = *vorn::UUID::fromString("6A1B1A7E-0000-4000-8000-0000000000AA");

class ConfigurationFixture : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root;
    std::shared_ptr<OVKFeatureDataStore_Vorn> features;
    std::shared_ptr<PUPCloudConfiguration> cloud = std::make_shared<PUPCloudConfiguration>();
    std::shared_ptr<RecordingImageStore> images = std::make_shared<RecordingImageStore>();
    std::shared_ptr<FixedCourseLibrary> roster = std::make_shared<FixedCourseLibrary>();
    std::shared_ptr<PUPConfigurationManager> manager;

    void SetUp() override {
        char pattern[] = "/tmp/pupild-config-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        StudentAdditions::setCurrentUserName("student");
        features = std::make_shared<OVKFeatureDataStore_Vorn>(root + "/features");
        manager = makeManager();
    }
    void TearDown() override {
        manager.reset();
        StudentAdditions::setCurrentUserName("");
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    // A manager as a restarted daemon makes it: default file stores, the fixture's device state.
    std::shared_ptr<PUPConfigurationManager> makeManager(bool recordImages = true) {
        PUPConfigurationManager::Stores stores;
        stores.featureDataStore = features;
        stores.cloudConfiguration = cloud;
        if (recordImages) stores.imageStore = images;
        return std::make_shared<PUPConfigurationManager>(std::move(stores), roster);
    }
    // A daemon over the fixture's manager that posts nothing system-wide.
    std::shared_ptr<PUPDaemon> makeDaemon() {
        PUPDaemon::Options options;
        options.configurationManager = manager;
        options.defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs");
        options.postSystemNotification = [](const std::string&) {};
        return PUPDaemon::make(std::move(options));
    }
    std::string systemFile(const std::string& name) const { return root + "/system/Library/" + name; }
    std::string userFile(const std::string& name) const { return root + "/users/student/Library/pupild/" + name; }

    // Stores what makes a regime with courses of these types (a profile for
    // managed courses, ad-hoc records with ad hoc on, roster records in the
    // library) and re-evaluates, as a daemon reading those files would. The
    // managed profile wins over ad-hoc records, as on a device. Answers the
    // effective records of the types asked for, in their order.
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> setRegime(std::vector<PUPControlGroupEnrollmentRecord::Type> types) {
        using Type = PUPControlGroupEnrollmentRecord::Type;
        vorn::Array groups, users{vorn::Value(vorn::Dictionary{{kOVKEDUUserIdentifierKey, "ada"}, {kOVKEDUUserNameKey, "Ada"}})};
        vorn::Dictionary adHocRecords;
        roster->records.clear();
        std::vector<RKMControlGroupIdentifier> identifiers;
        std::uint16_t number = 0;
        for (auto type : types) {
            ++number;
            if (type == Type::Managed) {
                identifiers.emplace_back(kRegimeOrganization, number);
                groups.push_back(vorn::Value(vorn::Dictionary{
                    {kOVKEDUGroupNameKey, "Managed " + std::to_string(number)},
                    {kOVKEDUGroupBeaconIDKey, std::int64_t(number)},
                    {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{vorn::Value("ada")}}}));
            } else if (type == Type::AdHoc) {
                identifiers.emplace_back(vorn::UUID::random(), number);
                adHocRecords.set(identifiers.back().stringValue(),
                                 vorn::Dictionary{{"GroupIdentifier", identifiers.back().stringValue()},
                                                  {"GroupDisplayName", "Ad hoc " + std::to_string(number)},
                                                  {"AnchorCertificatePersistentIDs", vorn::Array{}},
                                                  {"GroupUser", vorn::Dictionary{{kOVKEDUUserIdentifierKey, "ada"}}}});
            } else {
                identifiers.emplace_back(vorn::UUID::random(), number);
                PUPControlGroupEnrollmentRecord::Fields f;
                f.groupIdentifier = identifiers.back();
                f.groupName = "Roster " + std::to_string(number);
                f.type = Type::SchoolRoster;
                roster->records.push_back(std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(f)));
            }
        }
        std::optional<vorn::Value> profile;
        if (!groups.empty())
            profile = vorn::Value(vorn::Dictionary{{kOVKEDUOrganizationUUIDKey, kRegimeOrganization.uuidString()},
                                                   {kOVKEDUSingleUserIdentifierKey, "ada"},
                                                   {kOVKEDUUsersKey, users},
                                                   {kOVKEDUGroupsKey, groups}});
        const bool profileWritten = manager->systemStore()->pup_setPlistObject(profile, "/Library/StudentConfiguration.plist");
        EXPECT_TRUE(profileWritten || !profile);
        EXPECT_TRUE(manager->userStore()->pup_setPlistObject(vorn::Value(adHocRecords), "AdHocEnrollmentRecords.plist"));
        if (!adHocRecords.empty()) {
            auto adHoc = manager->storedAdHocConfiguration();
            adHoc.set(kOVKAdHocConfigurationEnabledKey, true);
            EXPECT_TRUE(manager->userStore()->pup_setPlistObject(vorn::Value(adHoc), "AdHocConfiguration.plist"));
        }
        manager->updateEffectiveConfiguration();
        std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
        for (const auto& identifier : identifiers)
            if (auto record = manager->enrollmentRecordWithIdentifier(identifier)) records.push_back(record);
        return records;
    }
};

}  // namespace puptest
