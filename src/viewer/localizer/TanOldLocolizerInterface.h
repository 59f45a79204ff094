#pragma once
// The viewer core's one entry to the localizer: the display controller, the
// show manager and the viewer manager reach the localizer object only
// through these operations and its three events, held by the global
// LocolizerComponent.

#include <cstdint>
#include <functional>

class TnaDicomPackageBasis;
class TnaMemoryManager;
class TnaDicomProcessingUsual;

class TanOldLocolizerInterface {
public:
    // True when the localizer holds a package with at least one localizer
    // image.
    virtual bool HasLocalizerImages() = 0;
    virtual void SetPackage(TnaDicomPackageBasis* package, bool reload) = 0;
    virtual void SetMemoryManager(TnaMemoryManager* memoryManager) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    // The window is on the screen.
    virtual bool IsShown() = 0;
    // Shows the window again as the last Close left it (its place, zoom and
    // panel, without the opening's own set-up), without taking the
    // activation; nothing when it holds no package with localizer images.
    virtual void ShowAgain() = 0;

    // The user chose an image on the localizer (filled by the navigator
    // adapter of the active viewport).
    std::function<void(std::int32_t index)> OnGoToImage;
    // The user pressed Invert on the current localizer image's view.
    std::function<void(TnaDicomProcessingUsual* view)> OnInvert;
    // The user chose another localizer image of the series.
    std::function<void()> OnLocalizerChanged;

protected:
    ~TanOldLocolizerInterface() = default;
};

// The program's localizer, set by the viewer manager's start and cleared at
// its stop; null outside that time.
extern TanOldLocolizerInterface* LocolizerComponent;
