#pragma once
// The DICOM header window.

#include "viewer/ui/TanIInfo.h"

namespace QVN_dicom {
class TanDicomFileObjectInfo;
}

class TanInfoManager : public TanIInfo {
public:
    bool IsVisible() override;
    // The header listing of the current image's file.
    void ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table) override;
    void ShowImageNotLoaded() override;
    void ClearRows() override;
    void Bind();
};
