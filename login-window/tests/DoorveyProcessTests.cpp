// Doorvey as a process on a fresh root, with the login service, the user
// manager and pupild as processes beside it, driven by lobbyctl and kipctl.
#include "Foundation/testing/ChildProcess.h"
#include "Foundation/testing/UnixSocketState.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/JSON.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Lobby/LobbyKit.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKResourceServer.h"
#include "DoorveyPhotoTestSupport.h"
#include "DoorveyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class DoorveyProcess : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root, build;
    std::map<std::string, pid_t> running;  // name -> pid
    int runs = 0;

    void SetUp() override {
        char pattern[] = "/tmp/doorvey-process-XXXXXX";
        root = ::mkdtemp(pattern);
        const char* folder = std::getenv("VORN_TEST_BINARY_DIR");
        ASSERT_NE(folder, nullptr);
        build = folder;
        ::setenv("VORN_USER", "student", 1);
        ::setenv("VORN_LOG_JOURNAL", "0", 1);
        // The children's info lines are what these tests read.
        ::setenv("VORN_LOG_LEVEL", "info", 1);
    }
    void TearDown() override {
        for (auto& [name, pid] : running) stop(pid);
        std::filesystem::remove_all(root);
    }

    std::string program(const std::string& name) const {
        static const std::map<std::string, std::string> paths = {
            {"Doorvey", "/login-window/Doorvey"}, {"lobbyd", "/platform/hosts/lobbyd/lobbyd"},
            {"usermanagerd", "/platform/hosts/usermanagerd/usermanagerd"}, {"lobbyctl", "/tools/lobbyctl/lobbyctl"},
            {"pupild", "/Student/pupild/pupild"}, {"kipctl", "/tools/kipctl/kipctl"}};
        char resolved[PATH_MAX];
        const std::string path = build + paths.at(name);
        return ::realpath(path.c_str(), resolved) ? resolved : path;
    }
    pid_t spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err,
                const std::string& in = "/dev/null") {
        pid_t child = vorn::testing::spawnChild(arguments, {.in = in, .out = out, .err = err, .appendErrors = true});
        EXPECT_GT(child, 0) << arguments.front();
        return child;
    }
    std::optional<int> waitForExit(pid_t& child, double seconds = 20.0) {
        return vorn::testing::waitForChildExit(loop, child, seconds);
    }
    void stop(pid_t& pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        waitForExit(pid);
    }
    void stop(const std::string& name) { stop(running[name]); }

    void entitle(const std::map<std::string, std::vector<std::string>>& rights) {
        vorn::Dictionary registry;
        for (const auto& [name, list] : rights) {
            vorn::Dictionary r;
            for (const auto& right : list) r.set(right, true);
            registry.set(program(name), r);
        }
        ASSERT_TRUE(vorn::createDirectory(root + "/system/entitlements"));
        ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/entitlements/doorvey-test.plist", vorn::Value(registry)));
    }
    void entitleAll(bool lobbydIsService = true) {
        std::vector<std::string> lobbyd;
        if (lobbydIsService) lobbyd.push_back(LYServiceEntitlement);
        entitle({{"Doorvey", {LYDoorveyEntitlement, "com.quorvin.pupild.configuration", "com.quorvin.usermanager.loginwindow"}},
                 {"lobbyd", lobbyd},
                 {"usermanagerd", {"com.quorvin.usermanager.manager"}},
                 {"pupild", {"com.quorvin.pupild.daemon"}},
                 {"kipctl", {"com.quorvin.pupild.configuration"}},
                 {"lobbyctl", {LYClientEntitlement, "com.quorvin.usermanager.loginwindow"}}});
    }
    std::string log(const std::string& name) const { return read(root + "/" + name + ".log"); }
    void start(const std::string& name, const std::string& socket = {}, std::vector<std::string> extra = {}) {
        if (!socket.empty()) std::filesystem::remove(root + "/run/" + socket);
        std::vector<std::string> argv = {program(name), "--root", root};
        argv.insert(argv.end(), extra.begin(), extra.end());
        running[name] = spawn(argv, root + "/" + name + ".out", root + "/" + name + ".log");
        if (!socket.empty()) {
            ASSERT_TRUE(loop.runUntil([&] { return accepts(root + "/run/" + socket); }, 15.0)) << name << log(name);
        }
    }
    // The socket file appears at bind(), a moment before the service listens: connect to know.
    static bool accepts(const std::string& path) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs a tool; its exit status and what it printed.
    std::pair<std::optional<int>, std::string> run(const std::string& tool, std::vector<std::string> arguments,
                                                   const std::string& input = {}) {
        const std::string n = std::to_string(++runs);
        std::vector<std::string> argv = {program(tool), "--root", root};
        if (tool == "kipctl" || tool == "lobbyctl") argv.insert(argv.end(), {"--timeout", "15"});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string in = root + "/stdin" + n;
        std::ofstream(in) << input << "\n";
        pid_t child = spawn(argv, root + "/tool" + n + ".out", root + "/tool" + n + ".err", in);
        auto status = waitForExit(child);
        return {status, read(root + "/tool" + n + ".out") + read(root + "/tool" + n + ".err")};
    }
    bool eventually(const std::function<bool()>& condition, double seconds = 15.0) {
        return loop.runUntil([&] {
            if (condition()) return true;
            ::usleep(20000);  // another process's work, not our clock: poll gently
            return false;
        }, seconds);
    }
    bool checkedIn() { return run("lobbyctl", {"status"}).first == 0; }
    std::string rosterFile() const { return root + "/system/Containers/com.quorvin.Doorvey/Library/Doorvey/Roster/ClassRoster.plist"; }
    void handOverRoster() {
        const std::string file = root + "/roster.plist";
        ASSERT_TRUE(vorn::writePropertyListFile(file, vorn::Value(dvytest::rosterProfile())));
        auto [status, out] = run("lobbyctl", {"save-configuration", file});
        ASSERT_EQ(status, 0) << out;
    }
};

TEST_F(DoorveyProcess, ChecksInAndChecksInAgainAfterAnInterruptionOnceConfirmed) {
    entitleAll();
    start("lobbyd", LYLobbyDaemonDoorveyServiceName);
    start("Doorvey");
    ASSERT_TRUE(eventually([&] { return checkedIn(); })) << log("Doorvey") << log("lobbyd");
    ASSERT_TRUE(eventually([&] { return log("Doorvey").find("lobbyd accepted our check-in") != std::string::npos; }));

    stop("lobbyd");
    start("lobbyd", LYLobbyDaemonDoorveyServiceName);
    EXPECT_TRUE(eventually([&] { return checkedIn(); })) << log("Doorvey");
}

TEST_F(DoorveyProcess, AnUnentitledLoginServiceGetsNothingAndNoCheckInFollowsItsInterruption) {
    entitleAll(false);
    start("lobbyd", LYLobbyDaemonDoorveyServiceName);
    start("Doorvey");
    ASSERT_TRUE(eventually([&] { return checkedIn(); })) << log("Doorvey");  // lobbyd took the check-in
    ASSERT_TRUE(eventually([&] { return log("Doorvey").find("it is not the login service") != std::string::npos; }));
    auto [status, out] = run("lobbyctl", {"choose-user", "--student", "s1"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error LYErrorDomain 8"), std::string::npos) << out;  // the window refused to serve it

    entitleAll(true);  // the next lobbyd would be served, but the window never confirmed a check-in
    stop("lobbyd");
    start("lobbyd", LYLobbyDaemonDoorveyServiceName);
    loop.runUntil([] { return false; }, 1.0);
    EXPECT_FALSE(checkedIn());
    EXPECT_EQ(log("Doorvey").find("lobbyd accepted our check-in"), std::string::npos);
}

TEST_F(DoorveyProcess, ChooseUserAnswersAsTheRosterSays) {
    entitleAll();
    start("usermanagerd", "com.quorvin.usermanager");
    start("lobbyd", LYLobbyDaemonDoorveyServiceName);
    start("Doorvey");
    ASSERT_TRUE(eventually([&] { return checkedIn(); })) << log("Doorvey");
    handOverRoster();
    struct Case {
        std::vector<std::string> arguments;
        std::string password;
        std::string expected;
    };
    const Case cases[] = {
        {{"--student", "s1", "--class", "99"}, "", "error LYErrorDomain 6"},
        {{"--student", "sX", "--class", "1", "--password-stdin"}, "pw", "error LYErrorDomain 7"},
        {{"--student", "sX", "--class", "99"}, "", "error LYErrorDomain 7"},
        {{"--class", "1"}, "", "error LYErrorDomain 7"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"choose-user"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto [status, out] = run("lobbyctl", argv, c.password);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
    // Without a password: the assigned student's screen is set, then success.
    auto [status, out] = run("lobbyctl", {"choose-user", "--student", "s1"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(eventually([&] { return log("Doorvey").find("Showing DVYAssignedStudentViewController") != std::string::npos; }))
        << log("Doorvey");

    // With a password: a student new to the device needs the account server,
    // which knows no account "ada".
    std::tie(status, out) = run("lobbyctl", {"choose-user", "--student", "s1", "--class", "1", "--password-stdin"}, "secret");
    EXPECT_EQ(status, 1) << out << log("Doorvey");
    EXPECT_NE(out.find("error com.quorvin.accountauthentication -7034"), std::string::npos) << out;
    std::tie(status, out) = run("lobbyctl", {"users", "list"});
    EXPECT_EQ(out.find("\"ada\""), std::string::npos) << out;
    // A local account logs in through the manager, its password checked by PAM.
    std::tie(status, out) = run("lobbyctl", {"login-account", "ada", "--local-only", "--password-stdin"}, "secret");
    EXPECT_EQ(status, 0) << out << log("Doorvey");
    std::tie(status, out) = run("lobbyctl", {"login-account", "ada", "--local-only", "--password-stdin"}, "wrong");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error com.quorvin.usermanager 3"), std::string::npos) << out;
    std::tie(status, out) = run("lobbyctl", {"users", "list"});
    EXPECT_NE(out.find("\"ada\""), std::string::npos) << out;
    EXPECT_EQ(read(root + "/Doorvey.log").find("secret"), std::string::npos);
}

TEST_F(DoorveyProcess, TestCallsDoNothingOnACustomerBuild) {
    entitleAll();
    start("lobbyd", LYLobbyDaemonDoorveyServiceName);
    start("Doorvey");
    ASSERT_TRUE(eventually([&] { return checkedIn(); }));
    EXPECT_EQ(run("lobbyctl", {"test-done-popup"}).first, 0);
    loop.runUntil([] { return false; }, 0.5);
    EXPECT_EQ(log("Doorvey").find("done pop-up"), std::string::npos);

    ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/Preferences"));
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/Preferences/com.quorvin.lobbyd.plist",
                                            vorn::Value(vorn::Dictionary{{"InternalBuild", true}})));
    EXPECT_EQ(run("lobbyctl", {"test-done-popup"}).first, 0);
    EXPECT_TRUE(eventually([&] { return log("Doorvey").find("done pop-up") != std::string::npos; }));
}

TEST_F(DoorveyProcess, TheRosterFollowsARealPupild) {
    entitleAll();
    ASSERT_TRUE(vorn::createDirectory(root + "/system/Library"));
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/StudentConfiguration.plist", vorn::Value(dvytest::rosterProfile())));
    start("pupild", "com.quorvin.pupild");
    start("Doorvey");
    ASSERT_TRUE(eventually([&] { return vorn::fileExists(rosterFile()); })) << log("Doorvey");

    // An unchanged profile: "same configuration", no write.
    const auto before = std::filesystem::last_write_time(rosterFile());
    ASSERT_EQ(run("kipctl", {"post", "com.quorvin.pupild.configuration.didchange"}).first, 0);
    ASSERT_TRUE(eventually([&] { return log("Doorvey").find("Doorvey has the same configuration") != std::string::npos; }))
        << log("Doorvey");
    EXPECT_EQ(std::filesystem::last_write_time(rosterFile()), before);

    // A changed profile reaches the file.
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/StudentConfiguration.plist",
                                            vorn::Value(dvytest::rosterProfile("Valley School"))));
    ASSERT_EQ(run("kipctl", {"post", "com.quorvin.pupild.configuration.didchange"}).first, 0);
    ASSERT_TRUE(eventually([&] { return read(rosterFile()).find("Valley School") != std::string::npos; })) << log("Doorvey");

    // pupild gone: the file stays.
    stop("pupild");
    ASSERT_EQ(run("kipctl", {"post", "com.quorvin.pupild.configuration.didchange"}).first, 0);
    ASSERT_TRUE(eventually([&] { return log("Doorvey").find("Keeping the cached configuration") != std::string::npos; }));
    EXPECT_TRUE(vorn::fileExists(rosterFile()));

    // A cleared profile removes it.
    start("pupild", "com.quorvin.pupild");
    auto [status, out] = run("kipctl", {"call", "com.quorvin.pupild", "setConfiguration"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(eventually([&] { return !vorn::fileExists(rosterFile()); }, 20.0)) << log("Doorvey");
}

// A profile without a resource identity: pupild answers every photo fetch
// with the class framework's error 8, each roster user's fetch ends with it
// and nothing lands in the photo store.
TEST_F(DoorveyProcess, RosterPhotosAreAskedOfPupild) {
    entitleAll();
    auto profile = dvytest::rosterProfile();
    vorn::Array users;
    for (const auto& u : *profile.array(kOVKEDUUsersKey)) {
        vorn::Dictionary d = *u.asDictionary();
        d.set(kOVKEDUUserImageURLKey, "https://photos.school.example/" + d.string(kOVKEDUUserIdentifierKey).value_or("") + ".png");
        users.emplace_back(std::move(d));
    }
    profile.set(kOVKEDUUsersKey, std::move(users));
    ASSERT_TRUE(vorn::createDirectory(root + "/system/Library"));
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/StudentConfiguration.plist", vorn::Value(profile)));
    start("pupild", "com.quorvin.pupild");
    start("Doorvey");
    auto finished = [&] {
        const std::string text = log("Doorvey");
        std::size_t count = 0;
        for (auto at = text.find("Fetch image operation finished for user"); at != std::string::npos;
             at = text.find("Fetch image operation finished for user", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(eventually([&] { return finished() >= 3; }, 20.0)) << log("Doorvey");
    EXPECT_NE(log("Doorvey").find("Fetch image operation finished for user: <private> with error: "), std::string::npos)
        << "the error (logged privately: it may name the address)";
    const std::string store = root + "/system/Containers/systemgroup.com.quorvin.userimagecache/Library/Caches/ImageCache";
    ASSERT_TRUE(std::filesystem::is_directory(store));
    EXPECT_EQ((std::filesystem::status(store).permissions() & std::filesystem::perms::all), std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty(store));
}

// The roster's photos on a loopback HTTPS server that takes only the
// profile's resource identity, trusted through pupild's anchors file.
class DoorveyPhotos : public DoorveyProcess {
protected:
    std::shared_ptr<OVKResourceServer> https;
    std::shared_ptr<OVKIdentity> student;
    vorn::Data studentReference;

    void SetUp() override {
        DoorveyProcess::SetUp();
        ::setenv("VORN_LOG_LEVEL", "debug", 1);  // a fetch that ends well is a debug line
        vorn::VornRoot::setPath(root);
        OVKKeychainProvider::sharedProvider().reset();
        auto keychain = OVKKeychainProvider::sharedProvider().keychain();
        ASSERT_TRUE(keychain);
        auto server = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("localhost"));
        student = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: photos"));
        studentReference = *keychain->addIdentity(*student, OVKOrvelleKeychainGroupIdentifier);
        const std::string anchors = root + "/system/Library/pupild/ResourceServerTrustAnchors.pem";
        ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/pupild"));
        std::ofstream(anchors) << server->certificate()->pemRepresentation();
        auto started = OVKResourceServer::start({server, {student->certificate()}, "127.0.0.1", 0});
        ASSERT_TRUE(started) << started.error().description();
        https = *started;
    }
    void TearDown() override {
        if (https) https->stop();
        DoorveyProcess::TearDown();
        OVKKeychainProvider::sharedProvider().reset();
        vorn::VornRoot::setPath({});
    }
    std::string photoURL(const std::string& identifier) const {
        return "https://localhost:" + std::to_string(https->port()) + "/photos/" + identifier + ".png";
    }
    static std::size_t count(const std::string& text, const std::string& line) {
        std::size_t n = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
};

TEST_F(DoorveyPhotos, RosterPhotosLandSquaredInTheStoreAndReachTheAvatars) {
    const std::map<std::string, QColor> colours = {{"s1", QColor(220, 20, 200)}, {"s2", QColor(20, 180, 60)}, {"t1", QColor(240, 160, 0)}};
    auto profile = dvytest::rosterProfile();
    vorn::Array users;
    for (const auto& u : *profile.array(kOVKEDUUsersKey)) {
        vorn::Dictionary d = *u.asDictionary();
        const std::string identifier = d.string(kOVKEDUUserIdentifierKey).value_or("");
        d.set(kOVKEDUUserImageURLKey, photoURL(identifier));
        https->addData("/photos/" + identifier + ".png", dvytest::photoWithGreyBands(colours.at(identifier)));
        users.emplace_back(std::move(d));
    }
    profile.set(kOVKEDUUsersKey, std::move(users));
    profile.set(kOVKEDUResourcePayloadCertificatePersistentIDKey, studentReference);
    entitleAll();
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/StudentConfiguration.plist", vorn::Value(profile)));
    start("pupild", "com.quorvin.pupild");
    start("Doorvey");

    const std::string store = root + "/system/Containers/systemgroup.com.quorvin.userimagecache/Library/Caches/ImageCache";
    auto stored = [&](const std::string& identifier) {
        std::string name = ovk_sha1Hash(photoURL(identifier));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return store + "/" + name;
    };
    ASSERT_TRUE(eventually([&] { return count(log("Doorvey"), "Fetch image operation finished for user") >= 3; }, 30.0))
        << log("Doorvey") << log("pupild");
    EXPECT_EQ(log("Doorvey").find("with error"), std::string::npos) << log("Doorvey");
    for (const auto& [identifier, colour] : colours) {
        EXPECT_EQ(https->downloadsOfPath("/photos/" + identifier + ".png"), 1) << identifier;
        QImage image(QString::fromStdString(stored(identifier)), "PNG");
        ASSERT_FALSE(image.isNull()) << identifier << " is stored under the SHA-1 of its address";
        EXPECT_EQ(image.size(), QSize(200, 200)) << identifier;
        EXPECT_EQ(dvytest::pixelsOf(image, colour), 200 * 200) << identifier << ": the middle square, without the grey bands";
        EXPECT_EQ(std::filesystem::status(stored(identifier)).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    stop("Doorvey");

    // A second launch finds the photos in its store and never asks pupild; the
    // class's grid shows them in its avatars.
    const std::string script = root + "/grid.script";
    std::ofstream(script) << "wait 2\n"
                             "tap Biology\n"
                             "wait 1\n"
                             "snap class-grid\n"
                             "quit\n";
    std::filesystem::resize_file(root + "/Doorvey.log", 0);
    start("Doorvey", {}, {"--script", script, "--snapshot", root + "/snaps"});
    EXPECT_EQ(waitForExit(running["Doorvey"], 60.0), 0) << log("Doorvey");
    EXPECT_EQ(count(log("Doorvey"), "Fetch image operation finished for user"), 3u) << log("Doorvey");
    EXPECT_EQ(count(log("pupild"), "Downloading "), 3u) << log("pupild");
    EXPECT_EQ(log("pupild").find("Resource cache hit"), std::string::npos) << log("pupild");
    QImage grid(QString::fromStdString(root + "/snaps/01-class-grid.png"), "PNG");
    ASSERT_FALSE(grid.isNull());
    for (const char* identifier : {"s1", "s2"})
        EXPECT_GT(dvytest::pixelsOf(grid, colours.at(identifier)), 1000) << identifier << "'s photo is in the grid";
    std::filesystem::create_directories(build + "/snapshots/tests/DoorveyPhotos");
    std::filesystem::copy_file(root + "/snaps/01-class-grid.png", build + "/snapshots/tests/DoorveyPhotos/class-grid-photos.png",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(DoorveyProcess, ARosterIsTakenOnlyFromTheDaemon) {
    entitleAll();
    entitle({{"Doorvey", {LYDoorveyEntitlement, "com.quorvin.pupild.configuration"}}, {"pupild", {}}});
    ASSERT_TRUE(vorn::createDirectory(root + "/system/Library"));
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/StudentConfiguration.plist", vorn::Value(dvytest::rosterProfile())));
    start("pupild", "com.quorvin.pupild");
    start("Doorvey");
    ASSERT_TRUE(eventually([&] { return log("Doorvey").find("Keeping the cached configuration") != std::string::npos; })) << log("Doorvey");
    EXPECT_FALSE(vorn::fileExists(rosterFile()));
}

TEST_F(DoorveyProcess, TheManagerTakesChangesOnlyFromTheLoginWindow) {
    entitle({{"usermanagerd", {"com.quorvin.usermanager.manager"}}, {"lobbyctl", {}}});
    start("usermanagerd", "com.quorvin.usermanager");
    auto [status, out] = run("lobbyctl", {"users", "add", "ada"}, "pw");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error com.quorvin.usermanager 5"), std::string::npos) << out;

    entitle({{"usermanagerd", {"com.quorvin.usermanager.manager"}}, {"lobbyctl", {"com.quorvin.usermanager.loginwindow"}}});
    std::tie(status, out) = run("lobbyctl", {"users", "add", "ada"}, "pw");
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(run("lobbyctl", {"users", "load", "ada"}, "pw").first, 0);
    EXPECT_EQ(run("lobbyctl", {"users", "load", "ada"}, "nope").first, 1);
}

TEST_F(DoorveyProcess, PasswordsGoOnlyToTheRealManager) {
    // An impostor under the manager's name, without its entitlement.
    entitle({{"usermanagerd", {}}, {"lobbyctl", {"com.quorvin.usermanager.loginwindow"}}});
    start("usermanagerd", "com.quorvin.usermanager");
    auto [status, out] = run("lobbyctl", {"users", "add", "ada"}, "pw");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error com.quorvin.usermanager 5"), std::string::npos) << out;
    EXPECT_FALSE(vorn::fileExists(root + "/system/etc/vorn-passwd"));
}

}  // namespace

namespace {
class AccountSignIn : public DoorveyProcess {
protected:
    void startAll() {
        entitleAll();
        start("usermanagerd", "com.quorvin.usermanager");
        start("lobbyd", LYLobbyDaemonDoorveyServiceName);
        ASSERT_TRUE(loop.runUntil([&] { return accepts(root + "/run/com.quorvin.accountauthentication"); }, 15.0)) << log("lobbyd");
        start("Doorvey");
        ASSERT_TRUE(eventually([&] { return checkedIn(); })) << log("Doorvey");
    }
    // Every file under the root but the tools' own standard input and the window's input scripts.
    bool anyFileHolds(const std::string& text) const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with("stdin") || entry.path().extension() == ".script")
                continue;
            if (read(entry.path().string()).find(text) != std::string::npos) return true;
        }
        return false;
    }
};
}  // namespace

TEST_F(AccountSignIn, AnAccountSignsInRemotelyThenOfflineThroughPAM) {
    startAll();
    auto [status, out] = run("lobbyctl", {"accounts", "add", "alice@school.example", "--first", "Alice", "--last", "Liddell"}, "correct horse");
    ASSERT_EQ(status, 0) << out;

    // The server's answer to a wrong password is the login's error.
    std::tie(status, out) = run("lobbyctl", {"login-account", " \talice@school.example\t ", "--password-stdin"}, "wrong horse");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error com.quorvin.accountauthentication -7034"), std::string::npos) << out << log("Doorvey");

    // The name is trimmed; the server says yes; the user is created and the device switches to it.
    std::tie(status, out) = run("lobbyctl", {"login-account", " \talice@school.example\t ", "--password-stdin"}, "correct horse");
    EXPECT_EQ(status, 0) << out << log("Doorvey");
    std::tie(status, out) = run("lobbyctl", {"users", "list"});
    EXPECT_NE(out.find("\"alice@school.example\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"Alice Liddell\""), std::string::npos) << out;
    EXPECT_NE(log("usermanagerd").find("Switch recorded: "), std::string::npos) << log("usermanagerd");
    EXPECT_EQ(run("lobbyctl", {"accounts", "stashed", "alice@school.example"}).first, 0);

    // Server unreachable: within 7 days of the last remote login, the password is checked locally by PAM.
    ASSERT_EQ(run("lobbyctl", {"accounts", "script", "alice@school.example", "error=-7029"}).first, 0);
    std::tie(status, out) = run("lobbyctl", {"login-account", "alice@school.example", "--password-stdin"}, "correct horse");
    EXPECT_EQ(status, 0) << out << log("Doorvey");
    std::tie(status, out) = run("lobbyctl", {"login-account", "alice@school.example", "--password-stdin"}, "wrong horse");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error com.quorvin.usermanager 3"), std::string::npos) << out;

    // A name that cannot be an account is refused before any service is asked.
    std::tie(status, out) = run("lobbyctl", {"login-account", "../etc", "--password-stdin"}, "x");
    EXPECT_NE(out.find("error LYErrorDomain 17"), std::string::npos) << out;

    EXPECT_FALSE(anyFileHolds("correct horse")) << "a password never reaches a log or a file";
    EXPECT_FALSE(anyFileHolds("wrong horse"));
}

TEST_F(AccountSignIn, AFederatedAccountShowsTheServicesInterfaceUntilItEnds) {
    startAll();
    ASSERT_EQ(run("lobbyctl", {"accounts", "add", "bob@school.example", "--mode", "2"}, "unused").first, 0);
    for (const std::string outcome : {"cancel", "finish"}) {
        const std::string out = root + "/federated-" + outcome + ".out";
        pid_t login = spawn({program("lobbyctl"), "--root", root, "--timeout", "15", "login-account", "bob@school.example"}, out, out);
        ASSERT_TRUE(eventually([&] { return log("lobbyd").find("Showing the secondary interface") != std::string::npos; })) << log("lobbyd");
        auto [status, text] = run("lobbyctl", {"accounts", "federated", "bob@school.example", outcome});
        EXPECT_EQ(status, 0) << text;
        auto exit = waitForExit(login);
        if (outcome == "cancel") {
            EXPECT_EQ(exit, 1);
            EXPECT_NE(read(out).find("error com.quorvin.accountauthentication -7003"), std::string::npos) << read(out);
        } else {
            EXPECT_EQ(exit, 0) << read(out) << log("Doorvey");
        }
        std::filesystem::resize_file(root + "/lobbyd.log", 0);
    }
    EXPECT_NE(log("Doorvey").find("WillBeginPresentingSecondaryUI"), std::string::npos);
}

// Typed into the running window as a student would: the sign-in root screen's
// field, the password screen inside the window, the keypad's failure text.
TEST_F(AccountSignIn, AStudentTypesANameAndPasswordIntoTheRunningWindow) {
    entitleAll();
    start("usermanagerd");
    start("lobbyd");
    for (const char* service : {"com.quorvin.usermanager", LYLobbyDaemonDoorveyServiceName, "com.quorvin.accountauthentication"}) {
        const std::string socket = root + "/run/" + service;
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(socket); }, 15.0)) << service << log("lobbyd");
    }
    auto [status, out] = run("lobbyctl", {"accounts", "add", "alice@school.example", "--first", "Alice", "--last", "Liddell"}, "correct horse");
    ASSERT_EQ(status, 0) << out;
    const std::string script = root + "/typing.script";
    std::ofstream(script) << "wait 1\n"
                             "tap DVYUsernameField\n"
                             "key Space\nkey Space\n"
                             "type alice@school.example\n"
                             "key Space\n"
                             "key Return\n"
                             "wait 3\n"
                             "expect DVYPasscodeView\n"
                             "type wrong horse\n"
                             "key Return\n"
                             "wait 3\n"
                             "expect Your account name or password is incorrect.\n"
                             "snap wrong-password\n"
                             "type correct horse\n"
                             "key Return\n"
                             "wait 3\n"
                             "quit\n";
    const std::string snaps = root + "/snaps";
    start("Doorvey", {}, {"--script", script, "--snapshot", snaps});
    EXPECT_EQ(waitForExit(running["Doorvey"], 60.0), 0) << log("Doorvey");
    EXPECT_TRUE(vorn::fileExists(snaps + "/01-wrong-password.png"));
    std::tie(status, out) = run("lobbyctl", {"users", "list"});
    EXPECT_NE(out.find("\"alice@school.example\""), std::string::npos) << out << log("Doorvey");
    EXPECT_NE(log("usermanagerd").find("Switch recorded: "), std::string::npos) << log("usermanagerd");
    EXPECT_FALSE(anyFileHolds("correct horse")) << "a password never reaches a log or a file";
    EXPECT_FALSE(anyFileHolds("wrong horse"));
}

TEST_F(DoorveyProcess, TheTestModeNeedsAnInternalBuildAndTheArgumentTesting) {
    entitleAll();
    ::setenv("TestCase", "ClassScreenTest", 1);
    ::setenv("ClassConfigurationInfo", vorn::JSON::encode(dvytest::rosterProfile()).c_str(), 1);
    const std::string defaultsFile = root + "/system/Library/Preferences/com.quorvin.Doorvey.plist";
    // One run of Doorvey until its roster fetch is answered; what it logged in that run.
    auto runDoorvey = [&](std::vector<std::string> extra) {
        const std::size_t from = log("Doorvey").size();
        start("Doorvey", {}, std::move(extra));
        EXPECT_TRUE(eventually([&] { return log("Doorvey").find("Response received from fetch configuration request", from) != std::string::npos; }))
            << log("Doorvey");
        loop.runUntil([] { return false; }, 0.3);
        stop("Doorvey");
        return log("Doorvey").substr(from);
    };
    const std::string kTestLine = "Setting up test environment for class view";
    EXPECT_EQ(runDoorvey({"Testing"}).find(kTestLine), std::string::npos) << "a customer build";
    EXPECT_EQ(read(defaultsFile).find("DVYLocalAuthOnly"), std::string::npos);

    ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/Preferences"));
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/Preferences/com.quorvin.lobbyd.plist",
                                            vorn::Value(vorn::Dictionary{{"InternalBuild", true}})));
    EXPECT_EQ(runDoorvey({}).find(kTestLine), std::string::npos) << "no Testing argument";
    EXPECT_EQ(read(defaultsFile).find("DVYLocalAuthOnly"), std::string::npos);

    const std::string on = runDoorvey({"Testing"});
    EXPECT_NE(on.find(kTestLine), std::string::npos) << on;
    EXPECT_NE(on.find("Showing DVYClassTableViewController"), std::string::npos) << on;  // the environment's roster
    EXPECT_NE(read(defaultsFile).find("DVYLocalAuthOnly"), std::string::npos);
    ::unsetenv("TestCase");
    ::unsetenv("ClassConfigurationInfo");
}
