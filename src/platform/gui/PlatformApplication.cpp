/*
 * Carries out desktop actions for the whole program and keeps the hint times. Minimising first
 * consults a handler held here, while ending the process and its handler are passed on to
 * ProcessExit. SetHintTimes stores both times and brings them into effect through a style, which
 * answers for the pause, and an event filter on the application, which shows the hints.
 */
#include "platform/gui/PlatformApplication.h"

#include "platform/ProcessExit.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QUrl>
#include <QWidget>

namespace platform {

namespace {
std::function<void()>& MinimizeOverride()
{
    static std::function<void()> handler;
    return handler;
}

// The pause before a hint shows comes from the style.
class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // Only the delay is answered here; other style questions go on to the underlying style.
        if (hint == SH_ToolTip_WakeUpDelay) return FPause;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    int FPause = 10;
};

// A control's own hint is shown for the hide pause; controls that show hints
// of their parts (tabs, items) keep their own handling.
class HintFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        const QString text = w->toolTip();
        // Returning false lets the event reach the widget, which may show hints for its parts.
        if (text.isEmpty()) return false;
        const auto* help = static_cast<QHelpEvent*>(e);
        QToolTip::showText(help->globalPos(), text, w, QRect(), FHide);
        // The event ends here, so the widget's own handling does not show the hint again with a
        // different time.
        return true;
    }
    int FHide = 10000;
};

// The style and the filter stay null until SetHintTimes runs with a QApplication.
struct HintTimes {
    std::int32_t pause = 700;
    std::int32_t hide = 10000;
    HintStyle* style = nullptr;
    HintFilter* filter = nullptr;
};
HintTimes& Hints()
{
    static HintTimes times;
    return times;
}

}  // namespace

void PlatformApplication::SetHintTimes(std::int32_t pauseMs, std::int32_t hideMs)
{
    HintTimes& h = Hints();
    h.pause = std::max(pauseMs, 0);
    // At least 1, because QToolTip takes -1 as a request to derive the time from the text's
    // length.
    h.hide = std::max(hideMs, 1);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The times are already stored, so HintPause and HintHidePause report them even without an
    // application.
    if (!app) return;
    if (!h.style) {
        h.style = new HintStyle;  // over the application's own style; the application owns it
        QApplication::setStyle(h.style);
    }
    // Later calls reuse the installed style and filter and only change their times.
    h.style->FPause = h.pause;
    if (!h.filter) {
        h.filter = new HintFilter;
        h.filter->setParent(app);
        app->installEventFilter(h.filter);
    }
    h.filter->FHide = h.hide;
}

std::int32_t PlatformApplication::HintPause() { return Hints().pause; }
std::int32_t PlatformApplication::HintHidePause() { return Hints().hide; }

void PlatformApplication::Minimize()
{
    // The handler is asked before the application is looked for, so it also works without one.
    if (MinimizeOverride()) {
        MinimizeOverride()();
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->showMinimized();
}

void PlatformApplication::OpenDocument(const std::string& path)
{
    // An absolute path stays as it is; a relative one is resolved now, because the opener may run
    // in another folder.
    const QString absolute = QDir::current().absoluteFilePath(QString::fromStdString(path));
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void PlatformApplication::Terminate(std::int32_t code) { ExitProcess(code); }

// Setting an empty handler brings back the normal minimising.
void PlatformApplication::SetMinimizeOverride(std::function<void()> handler) { MinimizeOverride() = std::move(handler); }
void PlatformApplication::SetTerminateOverride(std::function<void(std::int32_t)> handler)
{
    SetExitHandler(std::move(handler));
}

}  // namespace platform
