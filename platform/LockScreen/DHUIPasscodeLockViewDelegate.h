// What a passcode keypad tells its owner: a complete entry, a change, the
// cancel and emergency buttons, and the end of a back-off wait.
#pragma once

class DHUIPasscodeLockView;

class DHUIPasscodeLockViewDelegate {
public:
    virtual ~DHUIPasscodeLockViewDelegate() = default;
    virtual void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView&) {}
    virtual void passcodeLockViewPasscodeDidChange(DHUIPasscodeLockView&) {}
    virtual void passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView&) {}
    virtual void passcodeLockViewEmergencyCallButtonPressed(DHUIPasscodeLockView&) {}
    virtual void passcodeLockViewBackOffDidEnd(DHUIPasscodeLockView&) {}
};
