// The daemon's status-bar indicators: the screen-observation indicator
// (status-bar item 24 with style override 32) while a teacher observes the
// screen, and the active-connection indicator (item 27; nothing in the
// daemon shows it). Showing what is shown or hiding what is hidden does
// nothing, so the status-bar server sees balanced calls.
//
//   PUPActivityUI::showScreenObserveIndicator();
//
// Main thread only; the one instance lives for the process.
#pragma once

#include "Foundation/Immortal.h"

class PUPActivityUI {
public:
    static constexpr long kScreenObserveStatusBarItem = 24;
    static constexpr long kScreenObserveStyleOverride = 32;
    static constexpr long kActiveConnectionStatusBarItem = 27;

    static PUPActivityUI& sharedInstance();

    static bool isActiveConnectionIndicatorVisible() { return sharedInstance().activeConnectionIndicatorVisible_; }
    static void showActiveConnectionIndicator() { sharedInstance().showActiveConnection(); }
    static void hideActiveConnectionIndicator() { sharedInstance().hideActiveConnection(); }
    static bool isScreenObserveIndicatorVisible() { return sharedInstance().screenObserveIndicatorVisible_; }
    static void showScreenObserveIndicator() { sharedInstance().showScreenObserve(); }
    static void hideScreenObserveIndicator() { sharedInstance().hideScreenObserve(); }

private:
    friend union vorn::Immortal<PUPActivityUI>;
    PUPActivityUI() = default;
    void showActiveConnection();
    void hideActiveConnection();
    void showScreenObserve();
    void hideScreenObserve();

    bool activeConnectionIndicatorVisible_ = false;
    bool screenObserveIndicatorVisible_ = false;
};
