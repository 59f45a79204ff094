#pragma once
// The DICOM header window.

#include <string>
#include <vector>

#include "viewer/ui/UiEvent.h"

class TanIInfo {
public:
    virtual bool IsVisible() = 0;
    // One text per header row of the current image.
    virtual void ShowFileInfo(const std::vector<std::string>& rows) = 0;

    UiEvent<> OnRefresh;

protected:
    ~TanIInfo() = default;
};
