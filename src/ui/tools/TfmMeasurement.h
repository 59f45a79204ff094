#pragma once
// The measurement window: the measurement tool of the canvases (distance,
// angle, pixel value, ellipse), deletion, monochrome or colour drawing, and
// the calibration of lengths by a line of known length (the expanded row).
// It keeps no measurement data: the measurement manager pushes the state and
// fills the events.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformComboBox.h"
#include "platform/gui/PlatformKeyEdit.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

class TfmMeasurement : public TfmToolsBasis {
public:
    // Tool codes; the code is also the canvases' mouse mode.
    static constexpr std::int32_t kLine = 3;
    static constexpr std::int32_t kAngle = 4;
    static constexpr std::int32_t kPixelsValue = 5;
    static constexpr std::int32_t kEllipse = 6;

    TfmMeasurement();
    ~TfmMeasurement() override;

    void SetTool(std::int32_t code) { SelectTool(code); }
    void SetPixelsValueEnabled(bool enabled) { tbPixelsValue->SetEnabled(enabled); }
    void SetCalibrationVisible(bool visible);
    void SetMonochrome(bool monochrome);
    void SetCalibrationLength(float length);
    void SetCalibrationUnit(const std::string& unit);
    void SetDeleteLastEnabled(bool enabled) { tbDelete->SetEnabled(enabled); }
    void SetClearActiveEnabled(bool enabled) { tbClearActive->SetEnabled(enabled); }
    void SetClearAllEnabled(bool enabled) { tbClearAll->SetEnabled(enabled); }

    // The canvas pop-up's four tool items.
    void BindLineItem(platform::PlatformMenuItem* item);
    void BindAngleItem(platform::PlatformMenuItem* item);
    void BindPixelsValueItem(platform::PlatformMenuItem* item);
    void BindEllipseItem(platform::PlatformMenuItem* item);

    void ToolClick(std::int32_t code);
    void btApplyClick();
    void sbMaximizeClick();
    void sbMinimizeClick();

    UiEvent<bool> OnMonochrome;
    UiEvent<float, const std::string&> OnCalibrate;
    UiEvent<std::int32_t> OnTool;
    UiEvent<> OnDeleteLast;
    UiEvent<> OnClearActive;
    UiEvent<> OnClearAll;

    std::unique_ptr<platform::PlatformToolButton> tbLine, tbAngle, tbPixelsValue, tbEllipse, sbMonohrom, sbColor,
        tbDelete, tbClearActive, tbClearAll, sbCalibration;
    std::unique_ptr<platform::PlatformLabel> Label1;
    std::unique_ptr<platform::PlatformKeyEdit> edCalibr;
    std::unique_ptr<platform::PlatformComboBox> cbCalibr;
    std::unique_ptr<platform::PlatformToolButton> btApply;

private:
    void SelectTool(std::int32_t code);
    void BindItem(std::int32_t code, platform::PlatformMenuItem* item);
    platform::PlatformToolButton* ButtonOf(std::int32_t code) const;
    platform::PlatformMenuItem* FItems[4] = {nullptr, nullptr, nullptr, nullptr};
    // One per tool's menu item: binding another item lets go of the last.
    platform::Lifetime FItemLives[4];
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
