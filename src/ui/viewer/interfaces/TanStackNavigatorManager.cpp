/*
 * Turns navigator codes, canvas steps and wheel turns into navigation events, and forwards button
 * states, position and count to the navigator window. Single steps from all three sources meet in
 * OnStep, where the sign gives the direction. Nothing is stored or range-checked here, so an index
 * or a step is passed on as it comes.
 */
#include "ui/viewer/interfaces/TanStackNavigatorManager.h"

#include "ui/tools/TfmNavigator.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/ViewerWindows.h"

void TanStackNavigatorManager::SetFirstEnabled(bool enabled) { fmNavigator->SetFirstEnabled(enabled); }
void TanStackNavigatorManager::SetPreviousPageEnabled(bool enabled) { fmNavigator->SetPreviousPageEnabled(enabled); }
void TanStackNavigatorManager::SetPreviousEnabled(bool enabled) { fmNavigator->SetPreviousEnabled(enabled); }
void TanStackNavigatorManager::SetNextEnabled(bool enabled) { fmNavigator->SetNextEnabled(enabled); }
void TanStackNavigatorManager::SetNextPageEnabled(bool enabled) { fmNavigator->SetNextPageEnabled(enabled); }
void TanStackNavigatorManager::SetLastEnabled(bool enabled) { fmNavigator->SetLastEnabled(enabled); }
void TanStackNavigatorManager::SetPosition(std::int32_t index) { fmNavigator->SetPosition(index); }
void TanStackNavigatorManager::RefreshPosition() { fmNavigator->RefreshPosition(); }
void TanStackNavigatorManager::SetCount(std::int32_t n) { fmNavigator->SetCount(n); }

// Codes 3 and 4 share one event and differ only by sign: 3 gives OnStep(-1), 4 gives OnStep(1).
// Codes outside 1 to 6 are ignored.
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
    // A forward turn steps by 1, just as code 4 does, and a backward turn by -1, as code 3 does.
    fmContainerCanvasManager->OnWheel = [this](bool forward) { OnStep(forward ? 1 : -1); };
    fmNavigator->OnNavigate = [this](std::int32_t code) { Navigate(code); };
    fmNavigator->OnGoTo = [this](std::int32_t index) { OnGoTo(index); };
}
