/*
 * Forwards the canvas interface to the global container window, turning the numbered methods into
 * one call with a viewport number from 1 to 4. In the other direction, Bind passes the container's
 * close event on to this object's own event.
 */
#include "ui/viewer/interfaces/TanCanvasManager.h"

#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/ViewerWindows.h"

// The global pointer is read at each call and not checked, so the container must exist before any
// method here is used.
TabCanvasManagerProcess* TanCanvasManager::GetViewport1() { return fmContainerCanvasManager->GetViewport(1); }
TabCanvasManagerProcess* TanCanvasManager::GetViewport2() { return fmContainerCanvasManager->GetViewport(2); }
TabCanvasManagerProcess* TanCanvasManager::GetViewport3() { return fmContainerCanvasManager->GetViewport(3); }
TabCanvasManagerProcess* TanCanvasManager::GetViewport4() { return fmContainerCanvasManager->GetViewport(4); }
void TanCanvasManager::SetLayout(std::int32_t type) { fmContainerCanvasManager->SetLayout(type); }
std::int32_t TanCanvasManager::GetLayout() { return fmContainerCanvasManager->GetLayout(); }
void TanCanvasManager::SetSlots(const std::string& slots) { fmContainerCanvasManager->SetSlots(slots); }
void TanCanvasManager::MakeUsualViewport1() { fmContainerCanvasManager->MakeUsualViewport(1); }
void TanCanvasManager::MakeUsualViewport2() { fmContainerCanvasManager->MakeUsualViewport(2); }
void TanCanvasManager::MakeUsualViewport3() { fmContainerCanvasManager->MakeUsualViewport(3); }
void TanCanvasManager::MakeUsualViewport4() { fmContainerCanvasManager->MakeUsualViewport(4); }
void TanCanvasManager::MakeMPRViewport1() { fmContainerCanvasManager->MakeMPRViewport(1); }
void TanCanvasManager::MakeMPRViewport2() { fmContainerCanvasManager->MakeMPRViewport(2); }
void TanCanvasManager::MakeMPRViewport3() { fmContainerCanvasManager->MakeMPRViewport(3); }
void TanCanvasManager::MakeMPRViewport4() { fmContainerCanvasManager->MakeMPRViewport(4); }

void TanCanvasManager::Bind()
{
    // The handler captures this object, so it must outlive the container's use of the handler.
    // Assigning replaces any earlier handler, and the viewport number passes through unchanged.
    fmContainerCanvasManager->OnViewportClose = [this](std::int32_t number) { OnViewportClose(number); };
}
