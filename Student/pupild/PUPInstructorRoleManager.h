// Keeps the feature data store told whether the instructor application
// (OVKOrvelleBundleIdentifier) is installed: once shortly after it is made, and
// after every install or removal of that application (the platform's
// installed-applications notice; other applications are ignored).
//
//   auto roles = PUPInstructorRoleManager::make();   // the daemon keeps it for its life
//
// The store accepts calls from any thread.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "KIP/SystemNotificationCenter.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class OVKFeatureDataStore_Vorn;

class PUPInstructorRoleManager : public std::enable_shared_from_this<PUPInstructorRoleManager> {
public:
    // store: none for the shared one.
    static std::shared_ptr<PUPInstructorRoleManager> make(OVKFeatureDataStore_Vorn* store = nullptr);
    ~PUPInstructorRoleManager();

    void updateInstructorRoleEnabledState();
    static bool proxiesContainOrvelleApp(const std::vector<std::string>& bundleIdentifiers);
    void applicationsDidInstall(const std::vector<std::string>& bundleIdentifiers);
    void applicationsDidUninstall(const std::vector<std::string>& bundleIdentifiers);
    // Compares the installed applications with the last look and reports the difference.
    void installedApplicationsDidChange();

private:
    explicit PUPInstructorRoleManager(OVKFeatureDataStore_Vorn* store) : store_(store) {}
    static std::set<std::string> installedApplications();

    OVKFeatureDataStore_Vorn* store_;
    std::set<std::string> installed_;
    std::int32_t token_ = -1;
    std::shared_ptr<vorn::DispatchQueue> queue_ = vorn::DispatchQueue::makeSerial("com.quorvin.pupild.instructor-role");
};
