#include "DVYRosterhub.h"

#include "DVYAggregateLogger.h"

#include "DVYContainerSupport.h"
#include "Foundation/Assert.h"

DVYRosterhub& DVYRosterhub::sharedInstance() {
    static DVYRosterhub instance;
    return instance;
}

DVYRosterhub::DVYRosterhub() : DVYRosterhub(DVYContainerSupport::sharedInstance().cachedClassDictionary()) {}

DVYRosterhub::DVYRosterhub(const std::optional<vorn::Dictionary>& dictionary) {
    snapshot_.store(std::make_shared<const Snapshot>());
    setClassConfigurationForDictionary(dictionary.value_or(vorn::Dictionary{}));
}

void DVYRosterhub::store(std::shared_ptr<LYClassConfiguration> configuration) {
    auto next = std::make_shared<Snapshot>();
    if (configuration) {
        next->classes = configuration->classes();
        next->students = configuration->students();
        next->schoolName = configuration->schoolName();
    }
    next->classConfiguration = std::move(configuration);
    snapshot_.store(std::move(next));
}

void DVYRosterhub::setClassConfigurationForDictionary(const vorn::Dictionary& dictionary) {
    auto configuration = LYClassConfiguration::make(dictionary);
    store(configuration);
    if (hooks_.setDataFromClassConfiguration) hooks_.setDataFromClassConfiguration(*configuration);
}

void DVYRosterhub::setClassConfiguration(std::shared_ptr<LYClassConfiguration> configuration) {
    if (snapshot()->classConfiguration == configuration) return;
    store(configuration);
    if (configuration && hooks_.setDataFromClassConfiguration) hooks_.setDataFromClassConfiguration(*configuration);
    if (hooks_.deleteContactCache) hooks_.deleteContactCache();
}

std::shared_ptr<const LYClass> DVYRosterhub::classInfoForClassID(const std::string& classID) const {
    auto s = snapshot();
    return s->classConfiguration ? s->classConfiguration->classInfoForClassID(classID) : nullptr;
}

std::shared_ptr<LYUser> DVYRosterhub::studentForStudentIdentifier(const std::string& identifier, const LYClass& inClass) const {
    auto s = snapshot();
    return s->classConfiguration ? s->classConfiguration->studentForStudentIdentifier(identifier, inClass) : nullptr;
}

std::shared_ptr<LYUser> DVYRosterhub::studentForStudentIdentifier(const std::string& identifier) const {
    auto s = snapshot();
    return s->classConfiguration ? s->classConfiguration->studentForStudentIdentifier(identifier) : nullptr;
}

std::shared_ptr<LYUser> DVYRosterhub::studentForUsername(const std::string& username) const {
    auto s = snapshot();
    return s->classConfiguration ? s->classConfiguration->studentForUsername(username) : nullptr;
}

std::map<std::string, LYClassArray> DVYRosterhub::classGroupsDictionary() const {
    auto s = snapshot();
    return s->classConfiguration ? s->classConfiguration->classesByClassGroupNameDictionary() : std::map<std::string, LYClassArray>{};
}

DVYRosterhub::Hooks DVYRosterhub::defaultHooks() {
    return Hooks{nullptr, [](const LYClassConfiguration& configuration) { DVYAggregateLogger::setDataFromClassConfiguration(configuration); }};
}
