/*
 * Passes cine settings to the navigator window and, after Bind, its events back out; the window
 * must exist before either.
 */
#include "ui/viewer/interfaces/TanCinematorManager.h"

#include "ui/tools/TfmNavigator.h"
#include "ui/viewer/ViewerWindows.h"

void TanCinematorManager::SetForward(bool forward) { fmNavigator->SetForward(forward); }
void TanCinematorManager::SetLoop(bool loop) { fmNavigator->SetLoop(loop); }
void TanCinematorManager::SetInterval(std::int32_t ms) { fmNavigator->SetInterval(ms); }
void TanCinematorManager::SetEnabled(bool enabled) { fmNavigator->SetCineEnabled(enabled); }
void TanCinematorManager::SetStopped(bool stopped) { fmNavigator->SetStopped(stopped); }

void TanCinematorManager::Bind()
{
    TfmNavigator& w = *fmNavigator;
    w.OnPlay = [this] { OnPlay(); };
    w.OnStop = [this] { OnStop(); };
    // The window reports a direction code but the interface event takes a bool: 1 becomes true and
    // any other code, such as 2, becomes false.
    w.OnScanDirection = [this](std::int32_t code) { OnScanDirection(code == 1); };
    w.OnLoop = [this](bool loop) { OnLoop(loop); };
    w.OnInterval = [this](std::int32_t ms) { OnInterval(ms); };
    w.OnDefaultSpeed = [this] { OnDefaultSpeed(); };
}
