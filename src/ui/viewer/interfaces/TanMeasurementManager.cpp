/*
 * Joins the measurement window and the container's measuring mouse input to this object's events.
 * The setters forward their value to the window and keep no copy. Removal can start from the
 * window's own buttons or from a code given to Remove, and both ways end in the same three events.
 */
#include "ui/viewer/interfaces/TanMeasurementManager.h"

#include "ui/tools/TfmMeasurement.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/ViewerWindows.h"

void TanMeasurementManager::SetTool(std::int32_t code) { fmMeasurement->SetTool(code); }
void TanMeasurementManager::SetPixelsValueEnabled(bool enabled) { fmMeasurement->SetPixelsValueEnabled(enabled); }
void TanMeasurementManager::SetCalibrationVisible(bool visible) { fmMeasurement->SetCalibrationVisible(visible); }
void TanMeasurementManager::SetMonochrome(bool monochrome) { fmMeasurement->SetMonochrome(monochrome); }
void TanMeasurementManager::SetCalibrationLength(float length) { fmMeasurement->SetCalibrationLength(length); }
void TanMeasurementManager::SetCalibrationUnit(const std::string& unit) { fmMeasurement->SetCalibrationUnit(unit); }
void TanMeasurementManager::SetDeleteLastEnabled(bool enabled) { fmMeasurement->SetDeleteLastEnabled(enabled); }
void TanMeasurementManager::SetClearActiveEnabled(bool enabled) { fmMeasurement->SetClearActiveEnabled(enabled); }
void TanMeasurementManager::SetClearAllEnabled(bool enabled) { fmMeasurement->SetClearAllEnabled(enabled); }

// Code 1 fires OnDeleteLast, 2 OnClearActive and 3 OnClearAll; another code does nothing.
void TanMeasurementManager::Remove(std::int32_t code)
{
    if (code == 1) OnDeleteLast();
    else if (code == 2) OnClearActive();
    else if (code == 3) OnClearAll();
}

// Mouse events come from the container, and the rest from the measurement window, so both must
// exist by now. The handlers hold a pointer to this object and must not be called after it has
// gone.
void TanMeasurementManager::Bind()
{
    TfmContainerCanvasManager& c = *fmContainerCanvasManager;
    c.OnMeasurementMouseDown = [this](std::int32_t x, std::int32_t y) { OnMouseDown(x, y); };
    c.OnMeasurementMouseMove = [this](std::int32_t x, std::int32_t y) { OnMouseMove(x, y); };
    c.OnMeasurementMouseUp = [this] { OnMouseUp(); };
    TfmMeasurement& w = *fmMeasurement;
    w.OnMonochrome = [this](bool on) { OnMonochrome(on); };
    w.OnCalibrate = [this](float length, const std::string& unit) { OnCalibrate(length, unit); };
    w.OnTool = [this](std::int32_t code) { OnTool(code); };
    w.OnDeleteLast = [this] { OnDeleteLast(); };
    w.OnClearActive = [this] { OnClearActive(); };
    w.OnClearAll = [this] { OnClearAll(); };
}
