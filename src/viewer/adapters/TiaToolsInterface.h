#pragma once
// The contract of a viewport's tool adapters: an adapter binds one tool
// window's interface and the viewport's canvas events to a data-side tool
// manager of the shown series while its viewport is the active one.

#include <functional>

class TnaToolsManagerBasis;
class TanOrvenixUserInterface;
class TabCanvasManagerBasis;

class TiaToolsInterface {
public:
    TiaToolsInterface() = default;
    virtual ~TiaToolsInterface() = default;
    TiaToolsInterface(const TiaToolsInterface&) = delete;
    TiaToolsInterface& operator=(const TiaToolsInterface&) = delete;

    // Clears the adapter's window and canvas events; when `on` and a data
    // side is bound, fills them again and pushes the current values.
    virtual void Activate(bool on) = 0;
    // Stores the viewport's canvas manager and fills the canvas events the
    // adapter owns.
    virtual void SetCanvasManager(TabCanvasManagerBasis* canvasManager);

    void SetUserInterface(TanOrvenixUserInterface* userInterface) { FUserInterface = userInterface; }
    TanOrvenixUserInterface* GetUserInterface() const { return FUserInterface; }
    TnaToolsManagerBasis* GetManager() const { return FManager; }
    TabCanvasManagerBasis* GetCanvasManager() const { return FCanvasManager; }
    // Passed to the bound manager; nothing without one.
    void SetApplyToAll(bool on);
    // The bound manager's Reset; nothing without one.
    void ResetTool();

    // After a change: false repaints the current image, true every image of
    // the page.
    std::function<void(bool allImages)> OnChanged;
    // Before a change (the display controller stops cine there).
    std::function<void()> OnBeforeChange;

protected:
    void FireChanged(bool allImages) const
    {
        if (OnChanged) OnChanged(allImages);
    }
    void FireBeforeChange() const
    {
        if (OnBeforeChange) OnBeforeChange();
    }

    TnaToolsManagerBasis* FManager = nullptr;
    TanOrvenixUserInterface* FUserInterface = nullptr;
    TabCanvasManagerBasis* FCanvasManager = nullptr;
};
