#pragma once
// Binds the measurement window, the measurement-removal keys and the
// canvas's measurement mouse events to the shown series' measurement
// manager. The screen cursor is hidden while a measurement is drawn.

#include <cstdint>
#include <string>

#include "platform/Lifetime.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TnaMeasurementManager;
class TanIMeasurement;

class TnaMeasurementInterface : public TiaToolsInterface {
public:
    ~TnaMeasurementInterface() override;

    void SetManager(TnaMeasurementManager* manager);
    TnaMeasurementManager* GetMeasurementManager() const { return FMeasurement; }
    void Activate(bool on) override;
    // Also empties the measurement events on the canvas manager held before.
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;
    // The removal buttons, pixel-value tool, calibration row and style.
    void PushState();
    // PushState and the calibration unit.
    void PushStateWithUnit();

    void OnMonochrome(bool on);
    void OnCalibrate(float length, const std::string& unit);
    // `code` is the canvas tool mode: 3 line, 4 angle, 5 pixel value, 6 ellipse.
    void OnTool(std::int32_t code);
    void OnDeleteLast();
    void OnClearActive();
    void OnClearAll();

    void OnMouseDown(std::int32_t x, std::int32_t y);
    // Only between a mouse-down and its mouse-up.
    void OnMouseMove(std::int32_t dx, std::int32_t dy);
    void OnMouseUp();
    bool IsPressed() const { return FPressed; }

private:
    platform::Lifetime FLife;
    TanIMeasurement* Ui() const;
    void ClearCanvasEvents(TabCanvasManagerBasis* canvasManager);
    void FillCanvasEvents();
    // Ends a drag that its mouse-up will not end: the cursor comes back.
    void EndPress();

    TnaMeasurementManager* FMeasurement = nullptr;
    std::int32_t FSavedCursor = 0;
    bool FPressed = false;
};
