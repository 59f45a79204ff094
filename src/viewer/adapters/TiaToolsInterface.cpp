/*
 * Keeps the canvas manager and forwards tool calls to the bound manager, dropping them while none
 * is bound.
 */
#include "viewer/adapters/TiaToolsInterface.h"

#include "viewer/TnaToolsManager.h"

void TiaToolsInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    FCanvasManager = canvasManager;
}

void TiaToolsInterface::SetApplyToAll(bool on)
{
    if (FManager) FManager->SetApplyToAll(on);
}

void TiaToolsInterface::ResetTool()
{
    if (FManager) FManager->Reset();
}
