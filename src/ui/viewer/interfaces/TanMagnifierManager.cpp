#include "ui/viewer/interfaces/TanMagnifierManager.h"

#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/ViewerWindows.h"

platform::PlatformImageView* TanMagnifierManager::GetLensImage()
{
    return fmContainerCanvasManager->imMagnfierImage.get();
}

void TanMagnifierManager::Bind()
{
    TfmContainerCanvasManager& c = *fmContainerCanvasManager;
    c.OnMagnifierMouseDown = [this](std::int32_t x, std::int32_t y) { OnMouseDown(x, y); };
    c.OnMagnifierMouseMove = [this](std::int32_t x, std::int32_t y) { OnMouseMove(x, y); };
    c.OnMagnifierMouseUp = [this] { OnMouseUp(); };
}
