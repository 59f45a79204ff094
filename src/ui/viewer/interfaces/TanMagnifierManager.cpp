/*
 * Connects the magnifier's settings window and the container's mouse input with this object's
 * events. Factor, size and optimization go both ways, while mouse positions only come in and are
 * passed on unchanged.
 */
#include "ui/viewer/interfaces/TanMagnifierManager.h"

#include "ui/tools/TfmMagnifier.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/ViewerWindows.h"

void TanMagnifierManager::SetFactor(std::int32_t factor) { fmMagnifier->SetFactor(factor); }
void TanMagnifierManager::SetSize(std::int32_t size) { fmMagnifier->SetSize(size); }
void TanMagnifierManager::SetOptimization(bool on) { fmMagnifier->SetOptimization(on); }

// The container keeps ownership of the image: callers must not delete the pointer, nor use it
// after the container has gone.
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
    TfmMagnifier& w = *fmMagnifier;
    w.OnFactor = [this](std::int32_t factor) { OnFactor(factor); };
    w.OnSize = [this](std::int32_t size) { OnSize(size); };
    w.OnOptimization = [this](bool on) { OnOptimization(on); };
}
