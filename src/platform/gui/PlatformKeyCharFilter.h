// Internal to the platform controls: turns the key presses of a Qt widget
// into the characters the program's key handlers see (13 Enter, 27 Escape,
// 8 Backspace, others as typed) and drops a key whose handler set it to 0.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <cstdint>
#include <functional>

namespace platform {

class PlatformKeyCharFilter : public QObject {
public:
    using Handler = std::function<void(std::int32_t& character)>;
    PlatformKeyCharFilter(QObject* parent, const Handler* handler) : QObject(parent), FHandler(handler) {}

    // The character of a key press; 0 for keys without one (arrows, F keys).
    static std::int32_t CharacterOf(const QKeyEvent& e)
    {
        switch (e.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Tab: return 9;
        default: break;
        }
        if (e.modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return 0;
        const QString text = e.text();
        if (text.isEmpty() || text.at(0).unicode() < 32) return 0;
        return std::int32_t(text.at(0).unicode());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !FHandler || !*FHandler) return QObject::eventFilter(watched, event);
        const std::int32_t original = CharacterOf(*static_cast<QKeyEvent*>(event));
        if (original == 0) return false;
        std::int32_t character = original;
        const Handler handler = *FHandler;
        handler(character);
        return character == 0;
    }

private:
    const Handler* FHandler;
};

}  // namespace platform
