/*
 * Answers with the fixed position held in Fake() while one is set, and otherwise asks Qt for the
 * pointer.
 */
#include "platform/gui/PlatformCursorPosition.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPoint>

namespace platform {

namespace {
std::optional<PlatformScreenPoint>& Fake() {
    static std::optional<PlatformScreenPoint> fake;
    return fake;
}
}  // namespace

PlatformScreenPoint PlatformCursorPosition::Get() {
    if (Fake()) return *Fake();
    // With no application object the answer is (0, 0), the point's defaults.
    if (!QGuiApplication::instance()) return {};
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

bool PlatformCursorPosition::IsFake() { return Fake().has_value(); }

void PlatformCursorPosition::SetFake(std::optional<PlatformScreenPoint> point) { Fake() = point; }

}  // namespace platform
