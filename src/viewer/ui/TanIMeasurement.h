/*
 * The setters show the tool, the calibration and which removal commands are available; the events
 * bring back the tool choice, calibration, removals and the mouse gesture that starts with a press
 * and ends with a release.
 */
#pragma once
// The measurement window and the measurement-removal keys and menu items.

#include <cstdint>
#include <string>

#include "viewer/ui/UiEvent.h"

class TanIMeasurement {
public:
    virtual void SetTool(std::int32_t code) = 0;
    virtual void SetPixelsValueEnabled(bool enabled) = 0;
    virtual void SetCalibrationVisible(bool visible) = 0;
    virtual void SetMonochrome(bool monochrome) = 0;
    virtual void SetCalibrationLength(float length) = 0;
    virtual void SetCalibrationUnit(const std::string& unit) = 0;
    virtual void SetDeleteLastEnabled(bool enabled) = 0;
    virtual void SetClearActiveEnabled(bool enabled) = 0;
    virtual void SetClearAllEnabled(bool enabled) = 0;

    UiEvent<bool> OnMonochrome;
    // The unit text is passed by reference, so a handler that needs it after returning must copy
    // it.
    UiEvent<float, const std::string&> OnCalibrate;
    UiEvent<std::int32_t> OnTool;
    UiEvent<> OnDeleteLast;
    UiEvent<> OnClearActive;
    UiEvent<> OnClearAll;
    UiEvent<std::int32_t, std::int32_t> OnMouseDown;
    UiEvent<std::int32_t, std::int32_t> OnMouseMove;
    UiEvent<> OnMouseUp;

protected:
    ~TanIMeasurement() = default;
};
