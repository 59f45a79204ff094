/*
 * Builds the canvases of one viewport and passes settings on to them. The constructor hands each
 * canvas the panel's popup menu and routes its activation and tool events back to this manager, so
 * a listener needs to attach to the manager alone. The setters for menu, tool mode and navigator
 * speed loop over the canvases made there; the active canvas is tracked by index and shown by its
 * frame.
 */
#include "display/canvas/TabCanvasManagerProcess.h"

#include "display/mpr/TabCanvasProcessMPR.h"

TabCanvasManagerProcess::TabCanvasManagerProcess(platform::PlatformControl* owner, std::int32_t count,
                                                 std::int32_t kind, std::int32_t slot, const std::string& folder)
    : TabCanvasManagerBasis(owner, folder), FKind(kind)
{
    FSlot = slot;
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TabCanvasProcess> canvas;
        // A kind other than 2 or 3 gives ordinary canvases.
        if (kind == 2) canvas = std::make_unique<TabCanvasProcessMPR>(FPanel.get(), i);
        else if (kind == 3) canvas = std::make_unique<TabCanvasProcessLocalizer>(FPanel.get(), i);
        else canvas = std::make_unique<TabCanvasProcessUsual>(FPanel.get(), i);
        canvas->SetPopupMenu(FPanel->GetPopupMenu());
        TabCanvasProcess* c = canvas.get();
        c->OnActivate = [this](std::int32_t index) { CanvasActivated(index); };
        c->RaiseAgainIn(this);
        c->SetCaption(std::to_string(i));
        c->SetVisible(false);
        FCanvases.push_back(std::move(canvas));
    }
    // The titles' colours follow the first canvas's creation.
    SetActive(false);
}

// The canvases live in the base class but raise events into this class's TnaToolEvents part, so
// they are destroyed here, while that part still exists.
TabCanvasManagerProcess::~TabCanvasManagerProcess() { FCanvases.clear(); }

void TabCanvasManagerProcess::SetPopupMenu(platform::PlatformPopupMenu* menu)
{
    FPanel->SetPopupMenu(menu);
    for (auto& c : FCanvases) c->SetPopupMenu(menu);
}

void TabCanvasManagerProcess::SetToolMode(std::int32_t mode)
{
    FToolMode = mode;
    for (auto& c : FCanvases) c->SetToolMode(mode);
}

void TabCanvasManagerProcess::SetActiveCanvas(std::int32_t i)
{
    // The canvas already active keeps its frame: taken off and put back it
    // would be repainted for nothing.
    if (FActiveCanvas != i && FActiveCanvas >= 0 && std::size_t(FActiveCanvas) < FCanvases.size())
        FCanvases[std::size_t(FActiveCanvas)]->SetFramed(false);
    // An index outside the list is stored too: the old frame is gone by then and no canvas is
    // framed.
    FActiveCanvas = i;
    if (i >= 0 && std::size_t(i) < FCanvases.size()) FCanvases[std::size_t(i)]->SetFramed(true);
}

void TabCanvasManagerProcess::SetNavigatorSpeed(std::int32_t n)
{
    FNavigatorSpeed = n;
    for (auto& c : FCanvases) c->SetNavigatorSpeed(n);
}
