#pragma once
// Measurements: the measurement window (its controls are not part of the
// bare tool window yet), the removal keys and menu items, and the
// container's default mouse wiring.

#include "viewer/ui/TanIMeasurement.h"

class TanMeasurementManager : public TanIMeasurement {
public:
    void SetTool(std::int32_t code) override;
    void SetPixelsValueEnabled(bool) override {}
    void SetCalibrationVisible(bool) override {}
    void SetMonochrome(bool) override {}
    void SetCalibrationLength(float) override {}
    void SetCalibrationUnit(const std::string&) override {}
    void SetDeleteLastEnabled(bool) override {}
    void SetClearActiveEnabled(bool) override {}
    void SetClearAllEnabled(bool) override {}
    // Removal codes: 1 last, 2 active image, 3 all images.
    void Remove(std::int32_t code);
    void Bind();
};
