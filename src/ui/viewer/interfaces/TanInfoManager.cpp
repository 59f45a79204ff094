#include "ui/viewer/interfaces/TanInfoManager.h"

#include "ui/tools/TfmInfo.h"
#include "ui/viewer/ViewerWindows.h"

// The window asks for its rows while it is being shown, before it is on the
// screen; the rows asked for then must not be refused as for a hidden window.
bool TanInfoManager::IsVisible() { return fmInfo->IsVisibleOrShowing(); }

void TanInfoManager::ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table) { fmInfo->ShowFileInfo(table); }

void TanInfoManager::ShowImageNotLoaded() { fmInfo->ShowImageNotLoaded(); }

void TanInfoManager::ClearRows() { fmInfo->ClearRows(); }

void TanInfoManager::Bind()
{
    fmInfo->OnRefresh = [this] { OnRefresh(); };
}
