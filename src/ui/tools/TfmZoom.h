#pragma once
// The zoom window: the zoom typed as a percentage or chosen from a menu of
// fixed percentages, the reset to 100 %, and the two toggles of the
// fixed-zoom (fit) mode. It keeps no view state: the image-processing
// manager pushes the zoom and the mode and fills the events.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformKeyEdit.h"
#include "platform/gui/PlatformMenu.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

class TfmZoom : public TfmToolsBasis {
public:
    static constexpr float kMinimum = 0.1f;
    static constexpr float kMaximum = 10.0f;

    TfmZoom();
    ~TfmZoom() override;

    // The edit shows trunc(factor x 100).
    void SetZoom(float factor);
    // 0 none down, 1 only tbZoomInFixed, 2 only tbZoomOutFixed, 3 both; other
    // values change nothing.
    void SetFixedZoom(std::int32_t mode);
    std::int32_t GetFixedZoom() const;

    // A percentage as the menu and the edit apply it (clamped to 10 %..1000 %).
    void ApplyPercent(double percent);
    void edZoomKeyUp(std::int32_t key);
    void sbZoomClick();

    UiEvent<float> OnZoom;
    UiEvent<std::int32_t> OnFixedZoom;

    std::unique_ptr<platform::PlatformKeyEdit> edZoom;
    std::unique_ptr<platform::PlatformLabel> Label1;
    std::unique_ptr<platform::PlatformToolButton> sbZoom, tbZoomInFixed, tbZoomOutFixed, tbResetZoom;
    std::unique_ptr<platform::PlatformMenu> ppmZoom;

private:
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
