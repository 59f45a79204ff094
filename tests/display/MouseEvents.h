/*
 * Feeds mouse presses, moves and releases to a control as Qt events, with positions relative to
 * its native widget.
 */
#pragma once
// Synthetic mouse events delivered to a control's window.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/gui/PlatformControls.h"

namespace mouse {

inline void Send(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    // sendEvent handles the event before it returns and does not take ownership, so the event can
    // live on the stack.
    QApplication::sendEvent(w, &e);
}
inline void Press(platform::PlatformControl& c, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    Send(c.Native(), QEvent::MouseButtonPress, x, y, b, b);
}
inline void Move(platform::PlatformControl& c, int x, int y, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move names no button of its own, just those held down.
    Send(c.Native(), QEvent::MouseMove, x, y, Qt::NoButton, held);
}
inline void Release(platform::PlatformControl& c, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    Send(c.Native(), QEvent::MouseButtonRelease, x, y, b, Qt::NoButton);
}

}  // namespace mouse
