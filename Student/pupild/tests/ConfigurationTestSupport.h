// A configuration manager over a fresh temporary root with its own feature
// data store and cloud configuration, and an image store that records removals.
#pragma once

#include "PUPCloudConfiguration.h"
#include "PUPConfigurationManager.h"
#include "StudentAdditions.h"

#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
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

class ConfigurationFixture : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root;
    std::shared_ptr<OVKFeatureDataStore_Vorn> features;
    std::shared_ptr<PUPCloudConfiguration> cloud = std::make_shared<PUPCloudConfiguration>();
    std::shared_ptr<RecordingImageStore> images = std::make_shared<RecordingImageStore>();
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
        return std::make_shared<PUPConfigurationManager>(std::move(stores));
    }
    std::string systemFile(const std::string& name) const { return root + "/system/Library/" + name; }
    std::string userFile(const std::string& name) const { return root + "/users/student/Library/pupild/" + name; }

    // The regime is made by the visible records' types.
    void setRegime(std::vector<PUPControlGroupEnrollmentRecord::Type> types) {
        std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
        int n = 0;
        for (auto type : types)
            records.push_back(std::make_shared<PUPControlGroupEnrollmentRecord>(
                RKMControlGroupIdentifier(vorn::UUID::random(), std::uint16_t(++n)), type));
        manager->setEnrollmentRecords(std::move(records));
    }
};

}  // namespace puptest
