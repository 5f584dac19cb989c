// Power assertions and power-log events of the mail library. Simulated: the
// controller records what was asked of it (tests read the history), and a
// held assertion only shows up in the counts.
#pragma once

#include "Foundation/Value.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

class PowerController {
public:
    struct Record {
        std::string kind;        // "retain", "release" or "powerlog"
        std::string identifier;  // assertion identifier or event name
        Dictionary data;         // powerlog event data
    };

    static PowerController& shared();

    void retainAssertion(const std::string& identifier);
    void releaseAssertion(const std::string& identifier);
    void powerlog(const std::string& event, const Dictionary& data);

    int assertionCount(const std::string& identifier) const;
    std::vector<Record> history() const;
    void clearHistory();

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> counts_;
    std::vector<Record> history_;
};

}  // namespace vorn
