#pragma once
// The DICOM header window.

#include "viewer/ui/TanIInfo.h"

namespace QVN_dicom {
class TanDicomFileObjectInfo;
}

class TanInfoManager : public TanIInfo {
public:
    bool IsVisible() override;
    // Rows as single texts carry no columns to show; the listing arrives as
    // the element table below.
    void ShowFileInfo(const std::vector<std::string>&) override {}
    // The header listing of the current image's file.
    void ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table);
    void Bind();
};
