#pragma once
// Keeps the DICOM header window showing the header rows of the current
// image while it is visible.

#include <functional>
#include <string>

#include "platform/Lifetime.h"
#include "viewer/TabQueueLoadFromFile.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TanIInfo;

class TiaInfoInterface : public TiaToolsInterface, public TiaHeaderRowsTarget {
public:
    void Activate(bool on) override;
    // Nothing: the header window has no canvas event.
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;

    // Asks for the current image's header rows, only while the window is
    // visible.
    void RequestInfo();
    // The rows asked for, handed to the window as its own copy; dropped
    // when the window was hidden meanwhile.
    void ShowHeaderRows(const QVN_dicom::TanDicomFileObjectInfo& rows) override;

    // Filled by the display controller: reads the current image's header
    // rows for `requester`.
    std::function<void(TiaHeaderRowsTarget* requester)> OnRequestHeader;
    // Filled by the display controller: whether the current image's pixels
    // are not loaded. Rows that come empty for such an image tell the window
    // that the image is not loaded, not that its file is invalid.
    std::function<bool()> IsImageNotLoaded;
    // Filled by the display controller: whether the current image was
    // refused as differing from its record (its file now holds another
    // image). Such an image has no rows of its own: whatever its file gives
    // is answered as the rows of a file that is gone.
    std::function<bool()> IsImageRefused;
    // Filled by the display controller: the file of the current image
    // (empty: none). When it is another than the one whose rows the window
    // was asked for last, the grid is emptied before its own are asked for:
    // it shows only the current image's rows, or none.
    std::function<std::string()> CurrentImage;

private:
    std::string FRowsOf;
    platform::Lifetime FLife;
    TanIInfo* Ui() const;
};
