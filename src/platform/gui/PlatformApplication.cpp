#include "platform/gui/PlatformApplication.h"

#include "platform/ProcessExit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QWidget>

namespace platform {

namespace {
std::function<void()>& MinimizeOverride()
{
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void PlatformApplication::Minimize()
{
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
    const QString absolute = QDir::current().absoluteFilePath(QString::fromStdString(path));
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void PlatformApplication::Terminate(std::int32_t code) { ExitProcess(code); }

void PlatformApplication::SetMinimizeOverride(std::function<void()> handler) { MinimizeOverride() = std::move(handler); }
void PlatformApplication::SetTerminateOverride(std::function<void(std::int32_t)> handler)
{
    SetExitHandler(std::move(handler));
}

}  // namespace platform
