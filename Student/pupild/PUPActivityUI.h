// The daemon's status-bar indicators. The screen-observation indicator shows
// while an instructor observes the screen; the status bar itself is the
// platform's, so here the indicator's state is kept and logged.
#pragma once

class PUPActivityUI {
public:
    static void showScreenObserveIndicator();
    static void hideScreenObserveIndicator();
    static bool isScreenObserveIndicatorVisible();
};
