/*
 * Answers questions about screen depth and layout, from Qt or from fake values that take
 * precedence once set. Monitors and PrimaryIndex switch on the same fake list, and MonitorAt
 * builds on both, so its lookup follows the fakes too. With no fakes and no GUI application, the
 * depth is 24 and the list is empty.
 */
#include "platform/gui/PlatformScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace platform {

namespace {
std::optional<std::int32_t> g_FakeDepth;
std::optional<std::vector<PlatformMonitor>> g_FakeMonitors;
std::int32_t g_FakePrimary = 0;

bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

std::int32_t PlatformScreens::ActiveDepth()
{
    if (g_FakeDepth) return *g_FakeDepth;
    if (!HaveGui()) return 24;
    QScreen* screen = nullptr;
    // The screen of the focused window counts first, then the primary one.
    if (QWindow* window = QGuiApplication::focusWindow()) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

std::vector<PlatformMonitor> PlatformScreens::Monitors()
{
    if (g_FakeMonitors) return *g_FakeMonitors;
    std::vector<PlatformMonitor> monitors;
    if (!HaveGui()) return monitors;
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect r = screen->geometry();
        monitors.push_back({r.left(), r.top(), r.width(), r.height()});
    }
    return monitors;
}

std::int32_t PlatformScreens::PrimaryIndex()
{
    if (g_FakeMonitors) return g_FakePrimary;
    if (!HaveGui()) return 0;
    std::int32_t index = static_cast<std::int32_t>(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
    return index < 0 ? 0 : index;
}

std::optional<PlatformMonitor> PlatformScreens::MonitorAt(std::int64_t x, std::int64_t y)
{
    const std::vector<PlatformMonitor> monitors = Monitors();
    // Right and bottom edges are exclusive: Left 0 with Width 1920 takes x up to 1919. The sum is
    // made in 64 bits so it can't overflow.
    for (const PlatformMonitor& m : monitors)
        if (x >= m.Left && x < std::int64_t(m.Left) + m.Width && y >= m.Top && y < std::int64_t(m.Top) + m.Height)
            return m;
    // A point outside every monitor falls to the primary one; the bounds test covers an empty list
    // and a fake index out of range.
    const std::int32_t primary = PrimaryIndex();
    if (primary >= 0 && std::size_t(primary) < monitors.size()) return monitors[std::size_t(primary)];
    return std::nullopt;
}

void PlatformScreens::SetFakeDepth(std::optional<std::int32_t> depth) { g_FakeDepth = depth; }

void PlatformScreens::SetFakeMonitors(std::optional<std::vector<PlatformMonitor>> monitors, std::int32_t primary)
{
    g_FakeMonitors = std::move(monitors);
    g_FakePrimary = primary;
}

}  // namespace platform
