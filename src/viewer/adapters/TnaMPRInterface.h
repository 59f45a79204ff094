#pragma once
// The MPR tool adapter of a viewport: the planes' slab settings in the MPR
// settings window, the slice-window scroll bar and the slice indicators of
// the MPR canvases, and the slice numbers and cross lines of the visible
// planes.

#include <cstdint>

#include "platform/Lifetime.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TnaMPRManager;
class TnaNavigatorManagerBasis;
class TabCanvasManagerMPR;
class TsgIMPRProcessing;

class TnaMPRInterface : public TiaToolsInterface {
public:
    // Null lets go of the manager. Otherwise fills the MPR canvas manager's
    // scroll-end, slice-indicator and redraw events and sets its ranges.
    void SetMPRManager(TnaMPRManager* manager);
    TnaMPRManager* GetMPRManager() const { return FMPR; }
    void SetNavigator(TnaNavigatorManagerBasis* navigator) { FNavigator = navigator; }
    // Takes an MPR canvas manager (another kind is held as none); also
    // empties this adapter's events on the one held before.
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;
    void Activate(bool on) override;

    void OnTopSettingsChanged();
    void OnFrontSettingsChanged();
    void OnSideSettingsChanged();
    // The scroll bar let go at `position`: the slice window moves there.
    void OnScrollEnd(std::int32_t position);
    // Moves the plane of the current view (0 axial, 1 sagittal, 2 coronal).
    void OnSliceIndicator(std::int32_t position);
    void OnCanvasRedraw();

    // Scroll position, slice numbers and cross lines of the visible planes.
    void RefreshCrossLines();
    void UpdateCrossLines();

private:
    platform::Lifetime FLife;
    TsgIMPRProcessing* Ui() const;
    void ClearCanvasEvents();
    void FillCanvasEvents();
    void SettingsChanged();
    // Canvas `canvas` shows view `view` (0 axial, 1 sagittal, 2 coronal).
    void ShowPlane(std::int32_t canvas, std::int32_t view);

    TnaMPRManager* FMPR = nullptr;
    TnaNavigatorManagerBasis* FNavigator = nullptr;
    TabCanvasManagerMPR* FCanvasMPR = nullptr;
};
