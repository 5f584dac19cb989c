// orvelle-profile: the device-management side of a managed class, for demos
// and tests. It puts the teachers' anchor certificates and a new identity for
// the profile's student into the root's keychain, and writes the class profile
// with their keychain references, ready to be installed through pupild's
// configuration interface:
//
//   orvelle-profile --root R --class class.plist --anchor teacher.pem --out profile.plist
//   kipctl --root R call com.quorvin.pupild setConfiguration configuration=@profile.plist
//
// With --roster it plays the school-management service instead: the student
// gets a new identity for each course of the roster, and the roster file (the
// file-backed roster provider's) is written with their references.
//
//   orvelle-profile --root R --roster roster.plist --out R/system/Library/OrvelleKit/Roster.plist
#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: orvelle-profile [--root DIR] --class FILE [--anchor PEM ...] --out FILE\n"
    "       orvelle-profile [--root DIR] --roster FILE --out FILE\n"
    "\n"
    "Stands in for the device management that installs a school's class profile. FILE is\n"
    "the class as a property list (kOVKEDU keys: organization, users, groups, and the\n"
    "student in kOVKEDUSingleUserIdentifierKey). Each --anchor certificate (a teacher's,\n"
    "PEM) and a new identity for the student go into the keychain under the root; the\n"
    "profile written to --out carries their references, for\n"
    "  kipctl call com.quorvin.pupild setConfiguration configuration=@FILE\n"
    "With --roster, FILE is a school roster (User, Courses with their TrustedUsers) and\n"
    "each course without IdentityPersistentID gets a new identity of the student in the\n"
    "keychain; the roster is written to --out with the references (the roster provider\n"
    "reads DIR/system/Library/OrvelleKit/Roster.plist).\n"
    "Exit status: 0 written, 1 failed, 2 bad usage.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "orvelle-profile: %s\n", message.c_str());
    return 1;
}

// Gives the roster's student an identity in each course that has none.
int writeRoster(const std::string& rosterFile, const std::string& out) {
    auto given = vorn::readPropertyListFile(rosterFile);
    if (!given || !given->asDictionary()) return fail("cannot read the roster " + rosterFile);
    vorn::Dictionary roster = *given->asDictionary();
    const vorn::Dictionary* user = roster.dictionary("User");
    const vorn::Array* courses = roster.array("Courses");
    auto student = user ? user->string("Identifier") : std::nullopt;
    if (!student || !courses) return fail("the roster needs a User with an Identifier and Courses");
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    if (!keychain) return fail("no keychain under the root");
    vorn::Array updated = *courses;
    int made = 0;
    for (auto& item : updated) {
        vorn::Dictionary* course = item.asDictionary();
        if (!course) return fail("a course of the roster is not a dictionary");
        if (course->data("IdentityPersistentID")) continue;
        auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("student: " + *student));
        if (!identity) return fail("cannot make the student's identity: " + identity.error().description());
        auto reference = keychain->addIdentity(**identity, OVKOrvelleKeychainGroupIdentifier);
        if (!reference) return fail("cannot store the student's identity: " + reference.error().description());
        course->set("IdentityPersistentID", *reference);
        ++made;
    }
    roster.set("Courses", std::move(updated));
    if (auto folder = vorn::createDirectory(std::filesystem::path(out).parent_path().string()); !folder)
        return fail("cannot make the folder of " + out + ": " + folder.error().description());
    if (auto written = vorn::writePropertyListFile(out, vorn::Value(roster)); !written)
        return fail("cannot write " + out + ": " + written.error().description());
    std::printf("%s: the roster of %s, %d new identit%s\n", out.c_str(), student->c_str(), made, made == 1 ? "y" : "ies");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    std::string classFile, rosterFile, out;
    std::vector<std::string> anchors;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "orvelle-profile: %s needs a value\n%s", argument.c_str(), kUsage);
            return 2;
        }
        const std::string value = argv[++i];
        if (argument == "--root") vorn::VornRoot::setPath(value);
        else if (argument == "--class") classFile = value;
        else if (argument == "--roster") rosterFile = value;
        else if (argument == "--anchor") anchors.push_back(value);
        else if (argument == "--out") out = value;
        else {
            std::fprintf(stderr, "orvelle-profile: unknown option %s\n%s", argument.c_str(), kUsage);
            return 2;
        }
    }
    if (!rosterFile.empty() && !out.empty() && classFile.empty()) return writeRoster(rosterFile, out);
    if (classFile.empty() || out.empty()) {
        std::fprintf(stderr, "orvelle-profile: --class and --out are required\n%s", kUsage);
        return 2;
    }

    auto given = vorn::readPropertyListFile(classFile);
    if (!given || !given->asDictionary()) return fail("cannot read the class " + classFile);
    vorn::Dictionary profile = *given->asDictionary();
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    if (!keychain) return fail("no keychain under the root");

    vorn::Array references;
    for (const auto& file : anchors) {
        auto bytes = vorn::readFile(file, 1u << 20);
        auto certificate = bytes ? OVKCertificate::makeWithPEM(std::string(bytes->begin(), bytes->end())) : nullptr;
        if (!certificate) return fail("not a PEM certificate: " + file);
        auto reference = keychain->addCertificate(*certificate, OVKPupilDaemonKeychainGroupIdentifier);
        if (!reference) return fail("cannot store the anchor " + file + ": " + reference.error().description());
        references.push_back(vorn::Value(*reference));
    }
    profile.set(kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey, std::move(references));

    const std::string student = profile.string(kOVKEDUSingleUserIdentifierKey).value_or("student");
    auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: " + student));
    if (!identity) return fail("cannot make the student's identity: " + identity.error().description());
    auto reference = keychain->addIdentity(**identity, OVKOrvelleKeychainGroupIdentifier);
    if (!reference) return fail("cannot store the student's identity: " + reference.error().description());
    profile.set(kOVKEDUPayloadCertificatePersistentIDKey, *reference);

    if (auto written = vorn::writePropertyListFile(out, vorn::Value(profile)); !written)
        return fail("cannot write " + out + ": " + written.error().description());
    std::printf("%s: the class profile for %s, %zu anchor(s)\n", out.c_str(), student.c_str(), anchors.size());
    return 0;
}
