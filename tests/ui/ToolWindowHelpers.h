#pragma once
// Input of the tool-window tests: keys typed into an entry, mouse presses on
// a control, and a clock that drives a fake timer.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <string>

#include "ShellFixture.h"
#include "platform/gui/PlatformControls.h"
#include "ui/viewer/UiTexts.h"

// Types the text into the widget, key by key (press and release).
inline void TypeInto(QWidget* w, const std::string& utf8)
{
    const QString text = QString::fromUtf8(utf8.c_str());
    for (QChar ch : text) {
        int key = ch.toUpper().unicode();
        if (ch == QLatin1Char('\b')) key = Qt::Key_Backspace;
        const QString t = ch == QLatin1Char('\b') ? QString() : QString(ch);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
        QApplication::sendEvent(w, &release);
    }
}

// Presses and releases one key (Enter, Escape ...).
inline void PressKey(QWidget* w, int qtKey)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A left-button press or release at the control's centre.
inline void MouseAt(const platform::PlatformControl& c, QEvent::Type type)
{
    QWidget* w = c.Native();
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A fake timer moved by a clock of the test: each whole interval that
// passes while it runs is one expiry.
class ClockTimer : public FakeTimer {
public:
    void Start() override
    {
        FakeTimer::Start();
        FElapsed = 0;
    }
    void Advance(int ms)
    {
        for (FElapsed += ms; IsActive() && Interval() > 0 && FElapsed >= Interval(); FElapsed -= Interval()) Fire();
    }

private:
    int FElapsed = 0;
};
