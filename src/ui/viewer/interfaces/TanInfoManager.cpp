#include "ui/viewer/interfaces/TanInfoManager.h"

#include "ui/tools/TfmInfo.h"
#include "ui/viewer/ViewerWindows.h"

bool TanInfoManager::IsVisible() { return fmInfo->IsVisible(); }

void TanInfoManager::ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table) { fmInfo->ShowFileInfo(table); }

void TanInfoManager::Bind()
{
    fmInfo->OnRefresh = [this] { OnRefresh(); };
}
