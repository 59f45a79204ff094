#pragma once
// The DICOM header window.

#include "viewer/ui/UiEvent.h"

namespace QVN_dicom {
class TanDicomFileObjectInfo;
}

class TanIInfo {
public:
    virtual bool IsVisible() = 0;
    // The element table of the current image's file. The window walks it
    // (making rows current), so it is handed over changeable. A table
    // without rows empties the grid (and calls the file invalid).
    virtual void ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table) = 0;
    // The current image's pixels are not loaded and its file gave no rows
    // (its file or its medium is gone): the window says that the image is not
    // loaded, its grid emptied (it shows no other image's rows).
    virtual void ShowImageNotLoaded() = 0;
    // Empties the grid: the image now current has no rows here yet (they are
    // asked for), or no image is current.
    virtual void ClearRows() = 0;

    UiEvent<> OnRefresh;

protected:
    ~TanIInfo() = default;
};
