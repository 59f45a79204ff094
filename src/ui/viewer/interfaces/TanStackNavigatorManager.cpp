#include "ui/viewer/interfaces/TanStackNavigatorManager.h"

#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/ViewerWindows.h"

void TanStackNavigatorManager::Navigate(std::int32_t code)
{
    switch (code) {
    case 1: OnFirst(); break;
    case 2: OnPreviousPage(); break;
    case 3: OnStep(-1); break;
    case 4: OnStep(1); break;
    case 5: OnNextPage(); break;
    case 6: OnLast(); break;
    default: break;
    }
}

void TanStackNavigatorManager::Bind()
{
    fmContainerCanvasManager->OnCanvasStep = [this](std::int32_t step) { OnStep(step); };
    fmContainerCanvasManager->OnWheel = [this](bool forward) { OnStep(forward ? 1 : -1); };
}
