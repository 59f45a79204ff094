// The order of the program's top-level windows on an X server that may have
// no window manager (which would keep it otherwise): the stay-on-top windows
// above the others, in the order they were raised, and a shown message box
// above them all. Internal to the platform.
#pragma once

class QWidget;

namespace platform {

// Raises a window where the platform can (the offscreen one cannot): an
// ordinary window goes below the stay-on-top ones, which keep their own
// order, and every shown box stays above what was raised.
void RaiseWindow(QWidget* w);

// Whether a box kept above the program's windows is shown.
bool AnyBoxAbove();

// For its lifetime, `box` (a shown message box) is kept above every window
// the program raises, the last one above the others; it is raised now and
// takes the keyboard.
class BoxAbove {
public:
    explicit BoxAbove(QWidget* box);
    ~BoxAbove();
    BoxAbove(const BoxAbove&) = delete;
    BoxAbove& operator=(const BoxAbove&) = delete;

private:
    QWidget* FBox;
};

}  // namespace platform
