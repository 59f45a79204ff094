#include "ui/viewer/interfaces/TanInfoManager.h"

#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/ViewerWindows.h"

bool TanInfoManager::IsVisible() { return fmInfo->IsVisible(); }
