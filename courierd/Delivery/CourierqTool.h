// Start-up and command line of courierq: refuses root, refuses to run beside
// the mail application for the current user, installs the user agent, parses
// "--print", "--run" and "--help", and otherwise serves the multi-user
// manager on the main run loop.
//
//   int main(int argc, char** argv) { return CourierqTool().main(argc, argv); }
//
// Exit statuses: 0 after --print, --help, or a --run that left nothing
// unsent; 1 for a fatal start-up error or an unknown option; 2 for a --run
// that finished with mail still unsent.
#pragma once

#include "Mail/MailCredentialStore.h"
#include "Mail/MailLibrary.h"
#include "PVDeliveryQueue.h"
#include "PVDiskFreeSpaceMonitor.h"
#include "PVUserSyncStakeholder.h"
#include "Users/UMUserManager.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CourierqTool {
public:
    int main(int argc, char** argv);

    // The process table check: an entry matches when its pid is at least 1 and
    // its command name equals "Postvane" over at most 16 characters.
    static bool entryMatches(int pid, const std::string& commandName);
    struct ProcessEntry {
        int pid;
        std::string commandName;
    };
    // nullopt when the table cannot be read.
    static std::optional<std::vector<ProcessEntry>> readProcessTable();
    static bool isPostvaneRunning();

private:
    [[noreturn]] static void fatal(const char* message);
    static void usage(const char* argv0);
    std::shared_ptr<PVDeliveryQueue> queue();
    std::shared_ptr<PVUserSyncStakeholder> stakeholder();
    bool openMailData();
    void shutDown();

    std::shared_ptr<vorn::UMUserManager> manager_;
    std::optional<vorn::UMUser> processUser_;
    bool runsAsCurrentUser_ = false;
    std::shared_ptr<vorn::MailLibrary> library_;
    std::shared_ptr<vorn::MailCredentialStore> credentials_;
    std::shared_ptr<PVDiskFreeSpaceMonitor> monitor_;
    std::shared_ptr<PVDeliveryQueue> queue_;
    std::shared_ptr<PVUserSyncStakeholder> stakeholder_;
    std::shared_ptr<vorn::UserDefaults> mailDefaults_;  // "com.quorvin.mail" of the user
    double pause_ = 0.5;
    std::string trustAnchors_;
    std::atomic<int> exitStatus_{1};
};
