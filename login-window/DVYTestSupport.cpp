#include "DVYTestSupport.h"

#include "DVYLog.h"
#include "Foundation/JSON.h"

#include <algorithm>
#include <charconv>

extern char** environ;

namespace {

std::string valueOf(const DVYTestSupport::Environment& environment, const char* key) {
    const auto it = environment.find(key);
    return it == environment.end() ? std::string() : it->second;
}

bool isYes(const DVYTestSupport::Environment& environment, const char* key) { return valueOf(environment, key) == "YES"; }

std::optional<vorn::Dictionary> parseDictionary(const std::string& text, const char* what) {
    auto value = vorn::JSON::parse(text);
    if (!value) {
        DVYLog().error("%{public}s is not JSON: %@", what, value.error());
        return std::nullopt;
    }
    if (const auto* dictionary = value->asDictionary()) return *dictionary;
    DVYLog().error("%{public}s is not a JSON object", what);
    return std::nullopt;
}

}  // namespace

bool DVYTestSupport::underTestingEnvironment(bool isInternalBuild, const std::vector<std::string>& arguments) {
    return isInternalBuild && std::find(arguments.begin(), arguments.end(), "Testing") != arguments.end();
}

DVYTestSupport::Environment DVYTestSupport::processEnvironment() {
    Environment out;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos) out.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return out;
}

std::shared_ptr<const DVYTestSupport> DVYTestSupport::setupTestEnvironmentIfNeeded(bool isInternalBuild,
                                                                                  const std::vector<std::string>& arguments,
                                                                                  const Environment& environment,
                                                                                  vorn::UserDefaults* defaults) {
    if (!underTestingEnvironment(isInternalBuild, arguments)) return nullptr;
    auto test = std::make_shared<DVYTestSupport>();
    if (defaults)
        if (auto set = defaults->setBool(true, "DVYLocalAuthOnly"); !set) DVYLog().error("Could not set DVYLocalAuthOnly: %@", set.error());
    const std::string testCase = valueOf(environment, "TestCase");
    if (testCase == "ClassScreenTest") {
        DVYLog().notice("Setting up test environment for class view");
        test->testCase_ = TestCase::ClassScreen;
        test->configuration_ = parseDictionary(valueOf(environment, "ClassConfigurationInfo"), "ClassConfigurationInfo");
    } else if (testCase == "QuorvinIDScreenTest") {
        DVYLog().notice("Setting up test environment for quorvin ID view");
        test->testCase_ = TestCase::QuorvinIDScreen;
    } else if (testCase == "AssignStudentScreenTest") {
        DVYLog().notice("Setting up test environment for assign student view");
        test->testCase_ = TestCase::AssignStudentScreen;
        test->configuration_ = parseDictionary(valueOf(environment, "ClassConfigurationInfo"), "ClassConfigurationInfo");
        AssignedStudent student;
        student.studentIdentifier = valueOf(environment, "DVYAssignedStudentIDKey");
        // Read as an integer, as the class identifier it names.
        const std::string classText = valueOf(environment, "DVYAssignedClassKey");
        long long classID = 0;
        std::from_chars(classText.data(), classText.data() + classText.size(), classID);
        student.classID = std::to_string(classID);
        // Straight into the secret type; without one the student's welcome screen asks for it.
        if (auto password = environment.find("DVYAssignedStudentPasswordKey"); password != environment.end())
            student.password = std::make_shared<const vorn::SecretData>(vorn::SecretData::fromString(password->second));
        test->assignedStudent_ = std::move(student);
    } else if (testCase == "RecentUserScreenTest") {
        DVYLog().notice("Setting up test environment for recent user view");
        test->testCase_ = TestCase::RecentUserScreen;
        std::shared_ptr<LYUser> user;
        if (auto info = parseDictionary(valueOf(environment, "RecentUserInfo"), "RecentUserInfo")) user = LYUser::userFromDictionary(*info);
        if (user) test->recentUsers_ = {user};
        else DVYLog().error("Failed to create student info dictionary due to %@", std::string("RecentUserInfo is no user"));
    }
    test->hardwareWithoutHome_ = isYes(environment, "hardwareWithoutHome");
    test->alternativeWifiPickerTrigger_ = isYes(environment, "alternativeWifiPickerTrigger");
    if (isYes(environment, "DVYTestShowFakeFooterNote")) {
        DVYLog().notice("Setting up test environment for footer note test");
        test->fakeFooterNote_ = FooterNote{valueOf(environment, "deviceLockScreenFootnote"), valueOf(environment, "deviceAssetTag")};
    }
    test->fastLaunch_ = isYes(environment, "fastLaunch");
    return test;
}

DVYClassRosterController::Source DVYTestSupport::configurationSource(std::function<void()> afterEachFetch) const {
    switch (testCase_) {
    case TestCase::None: return {};
    case TestCase::ClassScreen:
    case TestCase::QuorvinIDScreen:
    case TestCase::RecentUserScreen: {
        auto configuration = testCase_ == TestCase::ClassScreen ? configuration_ : std::nullopt;
        return [configuration](OVKPupilDaemonProxy::DictionaryReply reply) { reply(configuration, std::nullopt); };
    }
    case TestCase::AssignStudentScreen:
        return [configuration = configuration_, afterEachFetch](OVKPupilDaemonProxy::DictionaryReply reply) {
            reply(configuration, std::nullopt);
            if (afterEachFetch) afterEachFetch();
        };
    }
    return {};
}
