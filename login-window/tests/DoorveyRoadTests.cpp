// The login window's whole road as processes: pupild with a roster,
// usermanagerd, lobbyd and Doorvey (offscreen), the window driven by its step
// script (QTest input) and its neighbours by lobbyctl, kipctl and deckhallctl.
#include "DoorveyProcessFixture.h"

#include <fstream>

namespace {

// The password screen takes ada's password; the getting-ready screen is
// snapped; the switch follows and the test ends the window then.
const std::string kPasswordThenGettingReady =
    "await DVYPasscodeView\n"
    "wait 1\n"
    "type correct horse\n"
    "key Return\n"
    "await Getting Ready\n"
    "snap getting-ready\n"
    "wait 60\n";

class DoorveyRoad : public dvytest::DoorveyProcess {
protected:
    std::string snaps;

    // pupild with the roster profile (Biology and Art in two groups), the
    // manager, the login service and an account server that knows "ada".
    void startNeighbours(const std::string& school = "Hill School") {
        entitleAll();
        snaps = root + "/snaps";
        ASSERT_TRUE(vorn::createDirectory(root + "/system/Library"));
        writeProfile(school);
        start("pupild", "com.quorvin.pupild");
        start("usermanagerd", "com.quorvin.usermanager");
        start("lobbyd", LYLobbyDaemonDoorveyServiceName);
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(root + "/run/com.quorvin.accountauthentication"); }, 15.0))
            << log("lobbyd");
        auto [status, out] = run("lobbyctl", {"accounts", "add", "ada", "--first", "Ada", "--last", "Lovelace"}, "correct horse");
        ASSERT_EQ(status, 0) << out;
    }
    // The test roster, its users with given and family names as a school's roster has them.
    void writeProfile(const std::string& school) {
        vorn::Dictionary profile = dvytest::rosterProfile(school);
        vorn::Array users;
        for (const auto& entry : *profile.array(kOVKEDUUsersKey)) {
            vorn::Dictionary user = *entry.asDictionary();
            const std::string name = user.string(kOVKEDUUserNameKey).value_or("");
            user.set(kOVKEDUUserGivenNameKey, name.substr(0, name.find(' ')));
            user.set(kOVKEDUUserFamilyNameKey, name.substr(name.find(' ') + 1));
            users.emplace_back(std::move(user));
        }
        profile.set(kOVKEDUUsersKey, std::move(users));
        ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/StudentConfiguration.plist", vorn::Value(profile)));
    }
    void startWindow(const std::string& steps) {
        const std::string script = root + "/road.script";
        std::ofstream(script) << steps;
        start("Doorvey", {}, {"--size", "768x1024", "--script", script, "--snapshot", snaps});
    }
    bool snapped(const std::string& name) const { return vorn::fileExists(snaps + "/" + name + ".png"); }
    std::size_t count(const std::string& text, const std::string& what) const {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

}  // namespace

// The class table (two classes), the class's grid, the student's password
// screen, the getting-ready screen, and the manager's switch to the student.
TEST_F(DoorveyRoad, AStudentChosenInAClassGridLogsInWithAPasswordAndTheDeviceSwitches) {
    startNeighbours();
    startWindow("await Biology\n"
                "snap table\n"
                "tap Biology\n"
                "await Alan Turing\n"
                "wait 1\n"
                "snap grid\n"
                "tap Ada Lovelace\n" +
                kPasswordThenGettingReady);
    ASSERT_TRUE(eventually([&] { return snapped("03-getting-ready"); }, 60.0)) << log("Doorvey");
    EXPECT_TRUE(snapped("01-table"));
    EXPECT_TRUE(snapped("02-grid"));
    EXPECT_TRUE(eventually([&] { return log("usermanagerd").find("Switch recorded: ") != std::string::npos; }))
        << log("usermanagerd") << log("Doorvey");
    // The password screen told pupild who is signing in.
    EXPECT_NE(log("pupild").find("Setting student identifier to s1"), std::string::npos) << log("pupild");
    stop("Doorvey");
    auto [status, out] = run("lobbyctl", {"users", "list"});
    EXPECT_NE(out.find("\"ada\""), std::string::npos) << out;
    EXPECT_FALSE(anyFileHolds("correct horse")) << "a password never reaches a log or a file";
}

// A changed roster reaches the window while the password screen holds view
// updates: the stack stays; once the screen is cancelled the change is
// applied, once, and the table names the new school.
TEST_F(DoorveyRoad, ARosterChangeWhileThePasswordScreenShowsIsAppliedOnceAfterIt) {
    startNeighbours();
    startWindow("await Biology\n"
                "tap Biology\n"
                "await Alan Turing\n"
                "wait 1\n"
                "tap Ada Lovelace\n"
                "await DVYPasscodeView\n"
                "wait 1\n"
                "snap password\n"
                // The roster changes meanwhile (below).
                "wait 8\n"
                "expect DVYPasscodeView\n"
                "absent Valley School\n"
                "tap Cancel\n"
                "await Valley School\n"
                "wait 1\n"
                "snap table-after\n"
                "quit\n");
    ASSERT_TRUE(eventually([&] { return snapped("01-password"); }, 60.0)) << log("Doorvey");
    const std::size_t deferredBefore = count(log("Doorvey"), "Deferring UI update");
    writeProfile("Valley School");
    ASSERT_EQ(run("kipctl", {"post", "com.quorvin.pupild.configuration.didchange"}).first, 0);
    ASSERT_TRUE(eventually([&] { return count(log("Doorvey"), "Deferring UI update") > deferredBefore; }, 7.0))
        << "the change must arrive while the password screen shows" << log("Doorvey");
    ASSERT_EQ(waitForExit(running["Doorvey"], 60.0), 0) << log("Doorvey");
    EXPECT_TRUE(snapped("02-table-after"));
    const std::string text = log("Doorvey");
    EXPECT_EQ(count(text, "Performing deferred UI update"), 1u) << text;
    const std::string afterReplay = text.substr(text.find("Performing deferred UI update"));
    EXPECT_EQ(count(afterReplay, "Calling set view controller..."), 1u) << afterReplay;
}

// A teacher's choice without a password: the assigned student's screen, which
// tells pupild who is active; a press of the home button starts the login,
// whose password screen takes the password; then the switch.
TEST_F(DoorveyRoad, ATeachersChoiceShowsTheAssignedStudentAndTheHomeButtonStartsTheLogin) {
    startNeighbours();
    startWindow("await Hello, Ada\n"
                "wait 1\n"
                "snap assigned\n" +
                kPasswordThenGettingReady);
    ASSERT_TRUE(eventually([&] { return checkedIn(); })) << log("Doorvey");
    ASSERT_TRUE(eventually([&] { return log("Doorvey").find("Showing DVYClassTableViewController") != std::string::npos; }))
        << log("Doorvey");
    auto [status, out] = run("lobbyctl", {"choose-user", "--student", "s1", "--class", "1"});
    ASSERT_EQ(status, 0) << out;
    ASSERT_TRUE(eventually([&] { return snapped("01-assigned"); }, 30.0)) << log("Doorvey");
    EXPECT_TRUE(eventually([&] { return log("pupild").find("Setting student identifier to s1") != std::string::npos; }))
        << "the screen names the active student" << log("pupild");
    EXPECT_EQ(log("usermanagerd").find("Switch recorded: "), std::string::npos) << "nothing happens before the press";

    std::tie(status, out) = run("deckhallctl", {"press", "home", "single"});
    ASSERT_EQ(status, 0) << out;
    ASSERT_TRUE(eventually([&] { return snapped("02-getting-ready"); }, 30.0)) << log("Doorvey");
    EXPECT_TRUE(eventually([&] { return log("usermanagerd").find("Switch recorded: ") != std::string::npos; }))
        << log("usermanagerd") << log("Doorvey");
    stop("Doorvey");
    EXPECT_FALSE(anyFileHolds("correct horse")) << "a password never reaches a log or a file";
}

// "Not you?" tells pupild that no student is active and leaves the screen
// for the class's grid below it.
TEST_F(DoorveyRoad, NotYouClearsTheActiveStudentAndPops) {
    startNeighbours();
    startWindow("await Not you?\n"
                "wait 1\n"
                "tap Not you?\n"
                "await Alan Turing\n"
                "wait 1\n"
                "absent Not you?\n"
                "snap grid\n"
                "quit\n");
    ASSERT_TRUE(eventually([&] { return checkedIn(); })) << log("Doorvey");
    ASSERT_TRUE(eventually([&] { return log("Doorvey").find("Showing DVYClassTableViewController") != std::string::npos; }));
    auto [status, out] = run("lobbyctl", {"choose-user", "--student", "s1", "--class", "1"});
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(waitForExit(running["Doorvey"], 60.0), 0) << log("Doorvey");
    EXPECT_TRUE(snapped("01-grid"));
    const std::string daemon = log("pupild");
    const auto set = daemon.find("Setting student identifier to s1");
    ASSERT_NE(set, std::string::npos) << daemon;
    EXPECT_TRUE(eventually([&] { return log("pupild").find("Setting student identifier to (null)", set) != std::string::npos; }))
        << log("pupild");
    EXPECT_EQ(log("usermanagerd").find("Switch recorded: "), std::string::npos);
}

// A device without a home button offers the guest a swipe: the sign-in
// screen's guest button, the guest's screen, a swipe up, and the manager
// switches to a temporary user.
TEST_F(DoorveyRoad, AGuestSwipesUpIntoATemporarySession) {
    startNeighbours();
    ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/ManagedConfiguration"));
    ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/Library/ManagedConfiguration/DeviceState.plist",
                                            vorn::Value(vorn::Dictionary{{"SharedDeviceTemporarySessionAllowed", true}})));
    auto [status, out] = run("deckhallctl", {"set-home-button-type", "2"});
    ASSERT_EQ(status, 0) << out;
    startWindow("await Biology\n"
                "wait 1\n"
                "tap Sign In\n"
                "await Guest\n"
                "wait 1\n"
                "tap Guest\n"
                "await Hello\n"
                "wait 1\n"
                "snap guest\n"
                "swipe up 300\n"
                "await Getting Ready\n"
                "snap getting-ready\n"
                "wait 60\n");
    ASSERT_TRUE(eventually([&] { return snapped("02-getting-ready"); }, 60.0)) << log("Doorvey");
    EXPECT_TRUE(snapped("01-guest"));
    EXPECT_TRUE(eventually([&] { return log("usermanagerd").find("Switch recorded: ") != std::string::npos; }))
        << log("usermanagerd") << log("Doorvey");
    stop("Doorvey");
    std::tie(status, out) = run("lobbyctl", {"users", "list"});
    EXPECT_NE(out.find("\"name\":\"LYAnonymousUserUsernameKey\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"isTransient\":true"), std::string::npos) << "a temporary user" << out;
}
