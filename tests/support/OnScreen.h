#pragma once
// Helpers of the end-to-end tests that run on an X server: waiting until a
// window is shown and grabbing a widget as the server shows it.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace testsupport {

// Runs the event loop for `ms` milliseconds.
inline void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the event loop until `done` holds or `ms` milliseconds have passed;
// whether it holds.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets the server show what was painted: waits (at most 3 s) until the
// window is exposed, then runs the event loop a little longer.
inline void Settle(QWidget* window)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && !(window->windowHandle() && window->windowHandle()->isExposed())) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// The widget as the X server shows it, repainted first.
inline QImage GrabOnScreen(QWidget* widget)
{
    widget->repaint();
    QApplication::processEvents();
    QThread::msleep(50);
    QApplication::processEvents();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace testsupport
