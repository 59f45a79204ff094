#pragma once
// The measurements of one image: creates, selects, moves and deletes them
// from the canvas's measurement events, and holds the pixel scales and unit
// they show their values in. The selected measurement is always the last one,
// drawn on top.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/overlays/TnaShapeMeasurement.h"
#include "platform/gui/PlatformImage.h"

class TabDICOMFileInfo;
class iMeasurementView;

class TnaMeasurement {
public:
    TnaMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view);
    // Frees the measurements without drawing: the canvas may be gone.
    ~TnaMeasurement();
    TnaMeasurement(const TnaMeasurement&) = delete;
    TnaMeasurement& operator=(const TnaMeasurement&) = delete;

    // 1 line, 2 angle, 3 pixel value, 4 ellipse; anything else gives 1.
    void SetKind(std::int32_t kind);
    std::int32_t GetKind() const { return FKind; }
    std::int32_t GetCount() const { return std::int32_t(FShapes.size()); }
    const TnaShapeMeasurement* GetItem(std::int32_t i) const { return FShapes[std::size_t(i)].get(); }
    const TnaShapeMeasurement* GetSelected() const { return FSelected; }

    void SetCanvas(platform::PlatformImage* canvas);
    void SetMonochrome(bool on);
    bool IsMonochromeImage() const;
    bool IsLineSelected() const;
    std::int32_t GetSelectedLinePixels() const;

    // (x, y) in canvas picture pixels; (dx, dy) a canvas movement.
    void MouseDown(std::int32_t x, std::int32_t y);
    void MouseMove(std::int32_t dx, std::int32_t dy);
    void MouseUp();

    void DeleteLast();
    void DeleteAll();

    // Scales from the selected line's real length; a line shorter than one
    // pixel changes nothing; with no line selected both scales become 1.0.
    void Calibrate(double length, const std::string& unit);
    // Scales that are not positive become 1.0.
    void SetScale(float rowScale, float columnScale, const std::string& unit);
    float GetVerticalScale() const { return FRowScale; }
    float GetHorizontalScale() const { return FColumnScale; }
    const std::string& GetUnitName() const { return FUnit; }

    void EraseAll();
    // Draws every measurement with its label, oldest first; called after a
    // repaint of the canvas without erasing first.
    void DrawAll();

protected:
    void Append(std::unique_ptr<TnaShapeMeasurement> measurement);

    TnaShapeMeasurement* FSelected = nullptr;
    std::int32_t FKind = 1;
    bool FMonochrome = false;
    float FRowScale = 1.0f;
    float FColumnScale = 1.0f;
    std::string FUnit;
    const iMeasurementView* FShowPort = nullptr;
    const TabDICOMFileInfo* FFileInfo = nullptr;
    std::vector<std::unique_ptr<TnaShapeMeasurement>> FShapes;
    platform::PlatformImage* FCanvas = nullptr;
};
