#include "ui/viewer/interfaces/TanMeasurementManager.h"

#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/ViewerWindows.h"

void TanMeasurementManager::SetTool(std::int32_t code)
{
    // The current tool is the window's activation mouse mode.
    fmMeasurement->FActivationMode = code;
}

void TanMeasurementManager::Remove(std::int32_t code)
{
    if (code == 1) OnDeleteLast();
    else if (code == 2) OnClearActive();
    else if (code == 3) OnClearAll();
}

void TanMeasurementManager::Bind()
{
    TfmContainerCanvasManager& c = *fmContainerCanvasManager;
    c.OnMeasurementMouseDown = [this](std::int32_t x, std::int32_t y) { OnMouseDown(x, y); };
    c.OnMeasurementMouseMove = [this](std::int32_t x, std::int32_t y) { OnMouseMove(x, y); };
    c.OnMeasurementMouseUp = [this] { OnMouseUp(); };
}
