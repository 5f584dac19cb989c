// The teacher's side of a class session, for demos and tests: loads or makes
// the instructor's identity, listens for the student on TLS, announces the
// course with beacons, and once the student's daemon has joined, sends the
// requests one after another, printing every result, error and notification
// as one JSON line on the output.
#pragma once

#include "InstructorJSON.h"

#include "OrvelleKit/OVKBeaconSettings.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace instructor {

// One line of the requests: a request sent and waited for, one sent without
// waiting ("async REQUEST"), the cancel of an earlier async step ("cancel N",
// N its index), or a pause ("sleep S").
struct Step {
    enum class Kind { Request, Async, Cancel, Sleep };
    Kind kind = Kind::Request;
    std::size_t target = 0;  // cancel: the index of the step
    double seconds = 0;      // sleep
};

struct Options {
    std::string root;
    std::string name = "Instructor";
    std::optional<RKMControlGroupIdentifier> course;
    OVKBeaconSettings beacon = {};
    bool beaconAddressGiven = false;
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 0;
    std::vector<std::string> studentCertificateFiles;
    bool acceptAnyStudent = false;
    std::string exportCertificate;
    double wait = 30.0;
    // Screen observation after the requests: screenshots for this long, at most this size, this often (0: back to back).
    double observeSeconds = 0;
    std::uint32_t observeWidth = 400, observeHeight = 300;
    double observeRate = 0;
    bool stay = false;
    bool help = false;
    std::vector<std::shared_ptr<JSONObject>> requests;
    std::vector<std::string> requestTexts;
    std::vector<Step> steps;  // one per line; requests[i] is null for cancel and sleep
    // Messaging mode (no course): the account's address prints what it receives, or sends one message.
    // With a course: the account answers the students' certificate requests.
    std::string qmxAccount;
    std::string qmxAddress;  // bind this address instead of the account's (a forged sender, for tests)
    std::string qmxSendDestination;
    std::optional<vorn::Dictionary> qmxSendMessage;
    // Invitation mode: invitation beacons and one invitation into the course first; the
    // class session follows once the student's acceptance carried the PIN.
    bool invite = false;
    std::string pin;               // compared in constant time, never printed
    std::string courseName = "Course";
    bool deny = false;             // answer a right PIN with EnrollmentDenied
    bool forceSuccess = false;     // --force-verdict success: success at once, before any acceptance
    std::shared_ptr<JSONObject> onInvitation;  // a request sent on the invitation session too (it is refused)
};

// Whether two PINs are equal, in time that does not depend on where they differ.
bool pinsMatch(const std::string& expected, const std::string& given);

// Messaging mode: answers the exit status.
int runMessaging(const Options& options, std::ostream& out);
// The address QMXAccounts.plist binds the account to, or none.
std::optional<std::string> qmxAddressOfAccount(const std::string& account);

// With a course and --qmx-account: answers the students' certificate requests
// for the course with the instructor's certificate and trusts each requester's
// certificate as a student's. Holds the messaging address while it lives.
class CertificateExchange;
vorn::Expected<std::shared_ptr<CertificateExchange>> startCertificateExchange(
    const Options& options, std::shared_ptr<OVKIdentity> identity, std::function<void(const OVKCertificate& student)> trustStudent,
    std::function<void(const nlohmann::json& line)> print);

const char* usage();
// Parses the command line (and the script, when given); a message on failure.
vorn::Expected<Options> parseOptions(const std::vector<std::string>& arguments);
// Runs until the requests are done (or for ever with stay); answers the exit status.
int run(const Options& options, std::ostream& out);

}  // namespace instructor
