#include "ui/viewer/interfaces/TanWindowLevelManager.h"

#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/ViewerWindows.h"

void TanWindowLevelManager::SetEnabled(bool enabled)
{
    if (platform::PlatformToolButton* button = fmWindowLevel->GetBoundButton()) button->SetEnabled(enabled);
    if (!enabled && fmWindowLevel->IsVisible()) fmWindowLevel->Close();
}

void TanWindowLevelManager::Bind()
{
    fmContainerCanvasManager->OnWindowLevelDrag = [this](std::int32_t a, std::int32_t b) { OnDrag(a, b); };
}
