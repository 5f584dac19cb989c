// What a plug-in's view controller answers about the lock screen while it
// shows: what stays available (unlocking, notification and control centres,
// camera, media controls, ...) and what is drawn around it (time, date,
// status bar). The defaults are a plain lock screen's.
#pragma once

class DHLockScreenPluginViewController {
public:
    virtual ~DHLockScreenPluginViewController() = default;
    virtual bool allowsUnlocking() { return true; }
    virtual bool viewWantsFullscreenLayout() { return false; }
    virtual bool shouldShowLockStatusBarTime() { return true; }
    virtual bool allowsNotificationCenter() { return true; }
    virtual bool allowsControlCenter() { return true; }
    virtual bool allowsTimer() { return true; }
    virtual bool allowsLockScreenHint() { return true; }
    virtual bool showDate() { return true; }
    virtual bool showDateView() { return true; }
    virtual bool showStatusBar() { return true; }
    virtual bool allowsLockScreenCamera() { return true; }
    virtual bool allowsLockScreenMediaControls() { return true; }
    virtual bool allowsPhotoSlideshow() { return true; }
    virtual bool allowsParlo() { return true; }
    virtual bool wantsFingroAutoUnlock() { return true; }
    virtual bool allowsLogout() { return true; }
    virtual bool canShowWhileLocked() { return true; }
};
