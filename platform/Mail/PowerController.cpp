#include "Mail/PowerController.h"

#include "Foundation/Immortal.h"

namespace vorn {

PowerController& PowerController::shared() {
    static Immortal<PowerController> controller;
    return controller.value;
}

void PowerController::retainAssertion(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    ++counts_[identifier];
    history_.push_back({"retain", identifier, {}});
}

void PowerController::releaseAssertion(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    if (counts_[identifier] > 0) --counts_[identifier];
    history_.push_back({"release", identifier, {}});
}

void PowerController::powerlog(const std::string& event, const Dictionary& data) {
    std::lock_guard lock(mutex_);
    history_.push_back({"powerlog", event, data});
}

int PowerController::assertionCount(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(identifier);
    return it == counts_.end() ? 0 : it->second;
}

std::vector<PowerController::Record> PowerController::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

void PowerController::clearHistory() {
    std::lock_guard lock(mutex_);
    history_.clear();
}

}  // namespace vorn
