#include "DVYHardwareButtonKeys.h"

#include <QKeyEvent>

std::optional<std::int64_t> DVYHardwareButtonKeys::buttonKindForKey(int key) {
    switch (key) {
    case Qt::Key_F1: return kDKButtonKindHome;
    case Qt::Key_F2: return kDKButtonKindLock;
    default: return std::nullopt;
    }
}

bool DVYHardwareButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto kind = buttonKindForKey(key->key());
    if (!kind) return QObject::eventFilter(watched, event);
    // A key held down repeats; the button is down once.
    if (!key->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress) router_.keyDown(*kind);
        else router_.keyUp(*kind);
    }
    return true;
}
