/*
 * Hands the settings of the top, front and side planes to the MPR settings window, and reports
 * changes made there, one event for each plane.
 */
#include "ui/viewer/interfaces/TsgMPRProcessingManager.h"

#include "ui/tools/TfmMPRAlgorithmForm.h"
#include "ui/viewer/ViewerWindows.h"

void TsgMPRProcessingManager::ShowTopSettings(TsgMPRSingleAlgorithmContainer& settings)
{
    fmMPRAlgorithmForm->ShowTopSettings(settings);
}
void TsgMPRProcessingManager::ShowFrontSettings(TsgMPRSingleAlgorithmContainer& settings)
{
    fmMPRAlgorithmForm->ShowFrontSettings(settings);
}
void TsgMPRProcessingManager::ShowSideSettings(TsgMPRSingleAlgorithmContainer& settings)
{
    fmMPRAlgorithmForm->ShowSideSettings(settings);
}

void TsgMPRProcessingManager::Bind()
{
    TfmMPRAlgorithmForm& w = *fmMPRAlgorithmForm;
    // The change events carry no values, so a listener learns only which plane changed.
    w.OnTopChanged = [this] { OnTopSettingsChanged(); };
    w.OnFrontChanged = [this] { OnFrontSettingsChanged(); };
    w.OnSideChanged = [this] { OnSideSettingsChanged(); };
}
