/*
 * Carries window, level and preset values to the window/level window, and the user's changes back
 * as events. Dragging on the canvases arrives separately, through OnDrag, with both amounts
 * unchanged.
 */
#include "ui/viewer/interfaces/TanWindowLevelManager.h"

#include "ui/tools/TfmWindowLevel.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/ViewerWindows.h"

void TanWindowLevelManager::SetWindow(std::int32_t width) { fmWindowLevel->SetWindow(width); }
void TanWindowLevelManager::SetLevel(std::int32_t level) { fmWindowLevel->SetLevel(level); }
void TanWindowLevelManager::SetEnabled(bool enabled) { fmWindowLevel->SetEnabled(enabled); }
void TanWindowLevelManager::SetPresets(const std::string& modality, std::int32_t imagePresets)
{
    fmWindowLevel->SetPresets(modality, imagePresets);
}

// Needs both windows to exist, and this object to outlive the handlers, which call back through
// its pointer.
void TanWindowLevelManager::Bind()
{
    fmContainerCanvasManager->OnWindowLevelDrag = [this](std::int32_t a, std::int32_t b) { OnDrag(a, b); };
    TfmWindowLevel& w = *fmWindowLevel;
    w.OnWindow = [this](std::int32_t v) { OnWindow(v); };
    w.OnLevel = [this](std::int32_t v) { OnLevel(v); };
    w.OnPreset = [this](std::int32_t i) { OnPreset(i); };
    w.OnReset = [this] { OnReset(); };
}
