// A button whose enabled state can be locked: while locked, setEnabled is ignored.
#pragma once

#include "UI/Button.h"

class FNCameraButton : public vorn::ui::Button {
public:
    using Button::Button;
    void setLockEnabled(bool locked) { lockEnabled_ = locked; }
    bool lockEnabled() const { return lockEnabled_; }
    void setEnabled(bool enabled) override {
        if (!lockEnabled_) Button::setEnabled(enabled);
    }

private:
    bool lockEnabled_ = false;
};
