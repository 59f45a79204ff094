// The released key as the controls report it: 13 Enter (either key), 27
// Escape, other keys by their code; auto-repeats are not reported.
#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <functional>

namespace platform {

inline void ReportKeyRelease(const QKeyEvent& e, const std::function<void(std::int32_t)>& handler)
{
    if (!handler || e.isAutoRepeat()) return;
    std::int32_t key = e.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) key = 13;
    else if (key == Qt::Key_Escape) key = 27;
    auto copy = handler;
    copy(key);
}

}  // namespace platform
