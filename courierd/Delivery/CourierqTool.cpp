#include "CourierqTool.h"

#include "CourierqUserAgent.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPServiceManager.h"
#include "KIP/KIPTransaction.h"
#include "Log/Log.h"
#include "PVDiskCacheUtilities.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <getopt.h>
#include <unistd.h>

using namespace vorn;

namespace {

const Logger& generalLog() {
    static const Logger log("com.quorvin.email", "General");
    return log;
}

}  // namespace

void CourierqTool::fatal(const char* message) {
    std::printf("Error: %s\n", message);
    std::fflush(stdout);
    std::exit(1);
}

void CourierqTool::usage(const char* argv0) {
    const char* slash = std::strrchr(argv0, '/');
    std::printf("usage: %s [--print] [--run] [--help]\n", slash ? slash + 1 : argv0);
    std::fflush(stdout);
}

bool CourierqTool::entryMatches(int pid, const std::string& commandName) {
    return pid >= 1 && std::strncmp(commandName.c_str(), "Postvane", 16) == 0;
}

std::optional<std::vector<CourierqTool::ProcessEntry>> CourierqTool::readProcessTable() {
    DIR* dir = ::opendir("/proc");
    if (!dir) return std::nullopt;
    std::vector<ProcessEntry> entries;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || pid <= 0) continue;
        std::ifstream comm(std::string("/proc/") + e->d_name + "/comm");
        std::string name;
        if (comm && std::getline(comm, name)) entries.push_back({int(pid), name});
    }
    ::closedir(dir);
    return entries;
}

bool CourierqTool::isPostvaneRunning() {
    auto table = readProcessTable();
    if (!table) return false;  // unreadable: no check
    for (const auto& e : *table)
        if (entryMatches(e.pid, e.commandName)) return true;
    return false;
}

bool CourierqTool::openMailData() {
    if (library_) return true;
    if (!processUser_) {
        std::fprintf(stderr, "courierq: the user manager knows no user with uid %u\n", unsigned(::getuid()));
        return false;
    }
    auto folder = VornRoot::userLibraryFolder(processUser_->name);
    if (!folder) return false;
    auto library = MailLibrary::open(*folder + "/Mail");
    if (!library) {
        std::fprintf(stderr, "courierq: cannot open the mail library: %s\n", library.error().localizedDescription().c_str());
        return false;
    }
    library_ = *library;
    credentials_ = std::make_shared<MailCredentialStore>(library_->mailDirectory() + "/Credentials.sqlite");
    if (auto defaults = UserDefaults::makeForUser("com.quorvin.mail", processUser_->name)) {
        mailDefaults_ = *defaults;
        if (auto pause = (*defaults)->objectForKey("DeliveryPauseSeconds")) pause_ = pause->doubleValue();
        trustAnchors_ = (*defaults)->stringForKey("OutgoingServerTrustAnchors").value_or("");
    }
    return true;
}

std::shared_ptr<PVDeliveryQueue> CourierqTool::queue() {
    if (queue_) return queue_;
    if (!openMailData()) fatal("cannot open the mail data");
    if (runsAsCurrentUser_) {
        auto library = library_;
        monitor_ = PVDiskFreeSpaceMonitor::make({.systemSpace = [library] { return PVDiskCacheUtilities::systemSpaceWithError(*library); },
                                                 .simulateCritical = PVDiskFreeSpaceMonitor::simulateCriticalSwitch(mailDefaults_),
                                                 .center = nullptr});
        PVDiskFreeSpaceMonitor::setDefaultMonitor(monitor_);
    }
    PVDeliveryQueue::Configuration configuration;
    configuration.library = library_;
    configuration.deliveryContext = MailDeliveryContext{library_, credentials_, trustAnchors_, 120};
    configuration.runsAsCurrentUser = runsAsCurrentUser_;
    configuration.freeSpaceMonitor = monitor_;
    configuration.pauseBetweenMessages = pause_;
    queue_ = PVDeliveryQueue::make(std::move(configuration));
    PVDeliveryQueue::setSharedDeliveryQueue(queue_);
    return queue_;
}

std::shared_ptr<PVUserSyncStakeholder> CourierqTool::stakeholder() {
    if (stakeholder_) return stakeholder_;
    PVUserSyncStakeholder::Configuration configuration;
    configuration.manager = manager_;
    configuration.queue = [this] { return queue(); };
    configuration.network = &NetworkController::shared();
    configuration.reloadAccounts = [this] {
        if (openMailData()) vorn::NotificationCenter::defaultCenter().post(MailApplicationDidChangeAccounts, nullptr, {});
    };
    configuration.exit = [this](int status) {
        exitStatus_ = status;
        RunLoop::main().stop();
    };
    stakeholder_ = PVUserSyncStakeholder::make(std::move(configuration));
    return stakeholder_;
}

void CourierqTool::shutDown() {
    // Let the queue's threads finish and end, so nothing runs while the process exits.
    if (queue_) queue_->waitUntilIdle();
    if (monitor_) monitor_->statusQueue()->drain();
    PVDeliveryQueue::setSharedDeliveryQueue(nullptr);
    PVDiskFreeSpaceMonitor::setDefaultMonitor(nullptr);
    stakeholder_.reset();
    queue_.reset();
    monitor_.reset();
}

int CourierqTool::main(int argc, char** argv) {
    RunLoop::main();  // the main thread's loop, bound before any queue posts to it
    ::signal(SIGPIPE, SIG_IGN);  // a server that hangs up is an error result, not the end of the tool
    if (::getuid() == 0) fatal("must run as a non-root user");

    manager_ = UMUserManager::sharedManager();
    auto current = manager_->currentUser();
    // Without a user manager the tool is not the current user's: --help and --print still work.
    if (!current) generalLog().error("cannot read the current user from the user manager; running as not the current user");
    if (auto me = manager_->userWithUID(::getuid()); me && *me) processUser_ = **me;
    runsAsCurrentUser_ = current && current->uid == ::getuid();
    if (runsAsCurrentUser_ && isPostvaneRunning()) fatal("process Postvane is running");

    PVSetUserAgent(std::make_shared<CourierqUserAgent>());

    static const option longOptions[] = {
        {"print", no_argument, nullptr, 'p'},
        {"run", no_argument, nullptr, 'r'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = ::getopt_long(argc, argv, "prh", longOptions, nullptr)) != -1) {
        switch (c) {
        case 'p':
            stakeholder()->printDeliveryQueue();
            shutDown();
            return 0;
        case 'r':
            stakeholder()->processQueueAndExit();
            break;
        case 'h':
            usage(argv[0]);
            return 0;
        case '?':
            usage(argv[0]);
            return 1;
        default:
            break;
        }
    }
    stakeholder();
    if (KIPServiceManager::wasStartedForSocket()) {
        // Started on demand: once the last transaction (a sync's processing
        // run) ends there is nothing left to do; the service manager starts
        // the tool again for the next call. Set only now, so the initialization
        // transaction of the sync bubble does not end the process at once.
        KIPTransaction::setIdleHandler([this] {
            if (KIPTransaction::count() != 0) return;
            generalLog().info("no transaction left: leaving until the service manager starts it again");
            exitStatus_ = 0;
            RunLoop::main().stop();
        });
    }
    KIPServiceManager::notifyReady();
    RunLoop::main().run();
    generalLog().info("courierq exiting with status %d", exitStatus_.load());
    shutDown();
    return exitStatus_.load();
}
