/*
 * Keeps the zoom, rotation, invert and lung CAD controls of several windows in step, and turns
 * their input into this object's events. State set from outside goes straight to the windows,
 * while Bind brings clicks and drags back. Rotation codes from the pop-up and from the rotation
 * window both pass through Rotate, so a code means the same in either place.
 */
#include "ui/viewer/interfaces/TanImageProcessingManager.h"

#include "ui/tools/TfmRotation.h"
#include "ui/tools/TfmZoom.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/TfmUserInterfaceShowForm.h"
#include "ui/viewer/ViewerWindows.h"

void TanImageProcessingManager::SetInvertDown(bool down)
{
    fmUserInterfaceShowForm->tbInvert->SetDown(down);
    fmContainerCanvasManager->ppmFrame1->SetInvertChecked(down);
}

void TanImageProcessingManager::SetZoom(float zoom)
{
    // The window gets its value before it may be shown, so it opens with the current zoom. In
    // fixed mode 1 a zoom of 0.5 opens a hidden window, while 1.0 leaves it hidden.
    fmZoom->SetZoom(zoom);
    // A zoom below 100 % while the image fits without enlarging shows the zoom
    // window, without switching the canvases to its mouse mode.
    if (zoom < 1.0f && fmZoom->GetFixedZoom() == 1 && !fmZoom->IsVisible()) {
        fmZoom->FActivationSuppressed = true;
        fmZoom->ShowNoActivate();
        fmZoom->FActivationSuppressed = false;
    }
}

void TanImageProcessingManager::SetFixedZoom(std::int32_t mode) { fmZoom->SetFixedZoom(mode); }

void TanImageProcessingManager::SetRotationEnabled(bool enabled)
{
    fmContainerCanvasManager->ppmFrame1->SetRotation90Enabled(enabled);
    fmRotation->SetRotationEnabled(enabled);
}

void TanImageProcessingManager::SetLungCadDown(bool down)
{
    fmUserInterfaceShowForm->tbLumeda->SetDown(down);
    fmContainerCanvasManager->ppmFrame1->SetLungCadChecked(down);
}

void TanImageProcessingManager::SetLungCadEnabled(bool enabled)
{
    fmUserInterfaceShowForm->tbLumeda->SetEnabled(enabled);
    fmContainerCanvasManager->ppmFrame1->SetLungCadEnabled(enabled);
}

// Each known code fires exactly one event, without arguments; a new code needs a case here, or it
// is dropped silently.
void TanImageProcessingManager::Rotate(std::int32_t code)
{
    switch (code) {
    case 1: OnRotate180(); break;
    case 2: OnRotateMinus90(); break;
    case 3: OnRotatePlus90(); break;
    case 4: OnFlipVertical(); break;
    case 5: OnFlipHorizontal(); break;
    case 6: OnResetOrientation(); break;
    default: break;
    }
}

// Must run once the windows exist, since it dereferences them at once. The handlers keep a pointer
// to this object, which must outlive their use.
void TanImageProcessingManager::Bind()
{
    TfmContainerCanvasManager& container = *fmContainerCanvasManager;
    container.OnPan = [this](std::int32_t dx, std::int32_t dy) { OnPan(dx, dy); };
    container.OnZoomDrag = [this](float amount) { OnZoomDrag(amount); };
    container.ppmFrame1->OnRotation = [this](std::int32_t code) { Rotate(code); };
    fmUserInterfaceShowForm->OnInvert = [this](bool on) { OnInvert(on); };
    fmUserInterfaceShowForm->OnLungCad = [this](bool on) { OnLungCad(on); };
    container.ppmFrame1->OnInvert = [this](bool on) { OnInvert(on); };
    container.ppmFrame1->OnLungCad = [this](bool on) { OnLungCad(on); };
    fmRotation->OnRotation = [this](std::int32_t code) { Rotate(code); };
    fmZoom->OnZoom = [this](float zoom) { OnZoom(zoom); };
    fmZoom->OnFixedZoom = [this](std::int32_t mode) { OnFixedZoom(mode); };
}
