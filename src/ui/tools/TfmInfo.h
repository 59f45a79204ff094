#pragma once
// The DICOM header window: the listing of the current image's file with a
// search row, resized by dragging its right edge, bottom edge or corner.
// Each showing asks for the current image's rows (OnRefresh).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformKeyEdit.h"
#include "ui/tools/TDicomFileInfoFrame.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

namespace QVN_dicom {
class TanDicomFileObjectInfo;
}

class TfmInfo : public TfmToolsBasis {
public:
    static constexpr std::int32_t kShrinkMargin = 22;

    TfmInfo();
    ~TfmInfo() override;

    // Shows the rows; a listing without rows empties the grid and shows the
    // "invalid file" message.
    void ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table);
    // Empties the grid and says that the current image is not loaded.
    void ShowImageNotLoaded();
    // Empties the grid (no box): another image became current.
    void ClearRows();
    static constexpr const char* kNotLoadedText = "The image is not loaded!";

    void FormShow() override;
    // Visible, or being shown: the refresh asked for while the window is
    // being shown finds it visible.
    bool IsVisibleOrShowing() const { return FShowing || IsVisible(); }
    void sbSearchClick();
    void EditSearchChange();
    // Drags of the edges: width, height or both.
    void SizeMouseDown(bool width, bool height);
    void SizeMouseMove();
    void SizeMouseUp();

    // Font character set of the window (177 under a Hebrew keyboard).
    std::int32_t GetFontCharset() const { return FFontCharset; }

    UiEvent<> OnRefresh;

    std::unique_ptr<platform::PlatformPanel> Panel1;
    std::unique_ptr<TDicomFileInfoFrame> DicomFileInfoFrame1;
    std::unique_ptr<platform::PlatformPanel> PanelInstruments;
    std::unique_ptr<platform::PlatformToolButton> sbSearch;
    std::unique_ptr<platform::PlatformKeyEdit> EditSearch;
    std::unique_ptr<platform::PlatformPanel> PanelSizeW, PanelSizeH, PanelSizeWH;

private:
    void Layout();
    std::string SearchText() const;
    bool FSizingWidth = false;
    bool FSizingHeight = false;
    std::int32_t FLastX = 0, FCurrentX = 0, FLastY = 0, FCurrentY = 0;
    std::int32_t FClientWidth = 420;
    std::int32_t FGridHeight = 300;
    std::int32_t FFontCharset = 1;
    bool FShowing = false;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
