// The window's keys for the device's buttons, where the window has no
// hardware buttons of its own: F1 is the home button, F2 the lock button. Their
// presses go through the hardware-button service like those of
// `deckhallctl press`, so the consumer of the button's kind with the highest
// priority gets them (single, double and long told apart on the run loop's clock).
//
//   DVYHardwareButtonKeys keys;
//   QCoreApplication::instance()->installEventFilter(&keys);   // main thread
//
// The two keys are taken from the window (no screen sees them); every other key passes.
#pragma once

#include "Deckhall/DKHardwareButtonKeyRouter.h"

#include <QObject>

#include <optional>

class DVYHardwareButtonKeys final : public QObject {
public:
    explicit DVYHardwareButtonKeys(DKHardwareButtonKeyRouter::Sink sink = {}) : router_(std::move(sink)) {}
    // The button kind of a key, if it stands for one.
    static std::optional<std::int64_t> buttonKindForKey(int key);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DKHardwareButtonKeyRouter router_;
};
