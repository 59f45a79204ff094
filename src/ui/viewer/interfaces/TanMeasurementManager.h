#pragma once
// Measurements: the measurement window, the removal keys and menu items,
// and the container's default mouse wiring.

#include "viewer/ui/TanIMeasurement.h"

class TanMeasurementManager : public TanIMeasurement {
public:
    void SetTool(std::int32_t code) override;
    void SetPixelsValueEnabled(bool enabled) override;
    void SetCalibrationVisible(bool visible) override;
    void SetMonochrome(bool monochrome) override;
    void SetCalibrationLength(float length) override;
    void SetCalibrationUnit(const std::string& unit) override;
    void SetDeleteLastEnabled(bool enabled) override;
    void SetClearActiveEnabled(bool enabled) override;
    void SetClearAllEnabled(bool enabled) override;
    // Removal codes: 1 last, 2 active image, 3 all images.
    void Remove(std::int32_t code);
    void Bind();
};
