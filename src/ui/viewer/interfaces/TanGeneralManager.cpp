/*
 * Passes the general state of the viewer on to its windows and the user's commands back out as
 * events. The link, synchronize and localizer setters write to both the tool bar and the pop-up
 * menu, so the two show the same state. Bind hooks the windows' handlers to this object's own
 * events, so a command raises the same event wherever it was chosen. The window globals are used
 * unchecked, so the windows must exist before a call.
 */
#include "ui/viewer/interfaces/TanGeneralManager.h"

#include "ui/viewer/TfmAbout.h"
#include "ui/viewer/TfmCanvasViewStatusForm.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/TfmUserInterfaceShowForm.h"
#include "ui/tools/TfmMPRAlgorithmForm.h"
#include "ui/tools/TfmNavigator.h"
#include "ui/viewer/ViewerWindows.h"

void TanGeneralManager::SetLinkDown(bool down)
{
    fmUserInterfaceShowForm->tbLink->SetDown(down);
    fmContainerCanvasManager->ppmFrame1->SetLinkChecked(down);
}

void TanGeneralManager::SetLinkEnabled(bool enabled)
{
    fmUserInterfaceShowForm->tbLink->SetEnabled(enabled);
    fmContainerCanvasManager->ppmFrame1->SetLinkEnabled(enabled);
}

// Swaps the navigator for the MPR settings window, or back, and sets the tool-bar buttons to
// match: tbMPR is enabled and down only in MPR mode, tbCinemator is enabled only outside it.
void TanGeneralManager::SetMPRMode(bool on)
{
    TfmUserInterfaceShowForm& bar = *fmUserInterfaceShowForm;
    bar.tbMPR->SetEnabled(on);
    bar.tbMPR->SetDown(on);
    bar.tbCinemator->SetEnabled(!on);
    bar.tbStackNavigator->SetDown(!on);
    if (on) {
        fmNavigator->SetVisible(false);
    } else {
        // Shown without taking the activation: the mouse mode stays.
        fmNavigator->FActivationSuppressed = true;
        fmNavigator->ShowNoActivate();
        fmNavigator->FActivationSuppressed = false;
        fmNavigator->Expand();
    }
    if (on) {
        // The flag is raised just around the showing, so that later activations by the user count
        // again.
        fmMPRAlgorithmForm->FActivationSuppressed = true;
        fmMPRAlgorithmForm->ShowNoActivate();
        fmMPRAlgorithmForm->FActivationSuppressed = false;
        fmMPRAlgorithmForm->SetLeft(fmNavigator->Left());
        // Lines up the bottom edges of the two windows; the hidden navigator still supplies the
        // position. With the navigator at top 100 and height 200, a settings window 260 high gets
        // top 100 + 200 - 260 = 40.
        fmMPRAlgorithmForm->SetTop(fmNavigator->Top() + fmNavigator->Height() - fmMPRAlgorithmForm->Height());
    } else {
        fmMPRAlgorithmForm->SetVisible(false);
    }
}

void TanGeneralManager::SetSynchronizeDown(bool down)
{
    fmUserInterfaceShowForm->tbSynchronize->SetDown(down);
    fmContainerCanvasManager->ppmFrame1->SetSynchronizeChecked(down);
}

void TanGeneralManager::SetSynchronizeEnabled(bool enabled)
{
    fmUserInterfaceShowForm->tbSynchronize->SetEnabled(enabled);
    fmContainerCanvasManager->ppmFrame1->SetSynchronizeEnabled(enabled);
}

void TanGeneralManager::SetLocalizerEnabled(bool enabled)
{
    fmUserInterfaceShowForm->sbLoco->SetEnabled(enabled);
    fmContainerCanvasManager->ppmFrame1->SetLocalizerEnabled(enabled);
}

void TanGeneralManager::SetAboutVisible(bool visible)
{
    if (visible) fmAbout->Show();
    else fmAbout->Close();
}

// The handlers capture this object, so it must live as long as the windows can call them.
void TanGeneralManager::Bind()
{
    TfmUserInterfaceShowForm& bar = *fmUserInterfaceShowForm;
    bar.OnSelectPatient = [this] { OnSelectPatient(); };
    bar.OnLink = [this](bool on) { OnLink(on); };
    bar.OnSynchronize = [this](bool on) { OnSynchronize(on); };
    bar.OnReset = [this] { OnReset(); };
    bar.OnSaveToClipboard = [this] { OnSaveToClipboard(); };
    bar.OnSaveToFile = [this](const std::string& path) { OnSaveToFile(path); };
    bar.OnMinimize = [this] { OnMinimize(); };
    bar.OnLocalizer = [this] { OnLocalizer(); };
    fmCanvasViewStatusForm->OnLayout = [this](std::int32_t type) { OnLayout(type); };
    TppmFrame& popup = *fmContainerCanvasManager->ppmFrame1;
    popup.OnLink = [this](bool on) { OnLink(on); };
    popup.OnSynchronize = [this](bool on) { OnSynchronize(on); };
    popup.OnReset = [this] { OnReset(); };
    popup.OnSaveToFile = [this](const std::string& path) { OnSaveToFile(path); };
    popup.OnLocalizer = [this] { OnLocalizer(); };
}
