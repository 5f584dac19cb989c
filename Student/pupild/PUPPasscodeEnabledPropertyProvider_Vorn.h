// Whether a passcode is set, from the managed-configuration profile
// connection, read at begin and on every passcode-changed post while
// registered. The value stays after the end.
#pragma once

#include "PUPPasscodeEnabledPropertyProvider.h"

#include <cstdint>
#include <functional>

class PUPPasscodeEnabledPropertyProvider_Vorn : public PUPPasscodeEnabledPropertyProvider {
public:
    // isPasscodeSet: none asks the shared profile connection.
    explicit PUPPasscodeEnabledPropertyProvider_Vorn(std::function<bool()> isPasscodeSet = {}) : isPasscodeSet_(std::move(isPasscodeSet)) {}
    ~PUPPasscodeEnabledPropertyProvider_Vorn() override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void passcodeEnabledDidChange();

private:
    std::function<bool()> isPasscodeSet_;
    std::int32_t token_ = -1;
};
