#pragma once
// The DICOM header window (its row view is not part of the bare tool window
// yet).

#include "viewer/ui/TanIInfo.h"

class TanInfoManager : public TanIInfo {
public:
    bool IsVisible() override;
    void ShowFileInfo(const std::vector<std::string>&) override {}
    void Bind() {}
};
