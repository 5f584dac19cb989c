// A set of messaging accounts that can change (observable).
#pragma once

#include "Foundation/Observable.h"

#include <set>
#include <string>

class PUPQuorvinIDProviding {
public:
    virtual ~PUPQuorvinIDProviding() = default;
    virtual vorn::Observable<std::set<std::string>>& quorvinIDs() = 0;
};
