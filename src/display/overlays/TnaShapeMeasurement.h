#pragma once
// Measurements drawn on a canvas: distance line (kind 1), angle (2), pixel
// value (3) and ellipse with area, mean and deviation (4). Points are kept in
// stored-image pixels and mapped onto the canvas picture at every redraw, so
// they follow zoom, pan, turns and mirrors.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "display/overlays/TiaShapeCoordinatesProcessing.h"
#include "display/overlays/TiaShapeLabel.h"
#include "display/view/TnaPoint.h"
#include "display/overlays/TnaShape.h"
#include "platform/gui/PlatformImage.h"

class TabDICOMFileInfo;
class iMeasurementView;

class TnaShapeMeasurement {
public:
    // (x, y) is the press on the canvas picture, where the pointer starts
    // its drag.
    TnaShapeMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view, std::int32_t x,
                        std::int32_t y, std::int32_t kind);
    // Frees without drawing: the canvas may be gone.
    virtual ~TnaShapeMeasurement();
    TnaShapeMeasurement(const TnaShapeMeasurement&) = delete;
    TnaShapeMeasurement& operator=(const TnaShapeMeasurement&) = delete;

    virtual std::string GetValueText() const { return {}; }
    virtual void BeginDrag() {}
    virtual void Normalise() {}
    virtual void PlaceLabel(std::int32_t x, std::int32_t y);
    virtual void ShowLabel();

    std::int32_t GetKind() const { return FKind; }
    // The canvas picture drawn into; not owned.
    void Attach(platform::PlatformImage* canvas);
    void SetMonochrome(bool on) { FShape->SetMonochrome(on); }
    void SetHandlesVisible(bool on) { FShape->SetHandlesVisible(on); }
    void SetRowScale(float scale) { FRowScale = scale; }
    void SetColumnScale(float scale) { FColumnScale = scale; }
    void SetUnit(const std::string& unit);
    const std::string& GetUnit() const { return FUnit; }

    bool HitTest(std::int32_t x, std::int32_t y);
    // Where the pointer pressed on the canvas picture for the drag that
    // follows: the grabbed point follows the pointer from there.
    void GrabAt(std::int32_t x, std::int32_t y) { FPointer = {x, y}; }
    // The pointer moved by a canvas movement: the grabbed point becomes the
    // stored pixel under the pointer, kept inside the image.
    void MoveGrabbed(std::int32_t dx, std::int32_t dy);
    void Erase();
    void Redraw();

    std::int32_t GetLinePixels() const;
    // The distance between points 0 and 1 in stored pixels, not truncated.
    double GetLineLength() const;

    std::int32_t GetGrabbed() const { return FGrabbed; }
    std::int32_t GetPointCount() const { return FPointCount; }
    TnaPoint GetPoint(std::int32_t i) const { return FPoints[std::size_t(i)]; }
    void SetPoint(std::int32_t i, TnaPoint p) { FPoints[std::size_t(i)] = p; }
    const TnaShape& GetShape() const { return *FShape; }
    const TiaShapeLabel& GetLabel() const { return *FLabel; }
    bool IsLabelShown() const { return FLabelShown; }

protected:
    // Keeps a point inside the image: 0 .. columns - 4, 0 .. rows - 4.
    TnaPoint ClampToImage(TnaPoint p) const;
    // Where a stored point is drawn: held inside the display shutter.
    TnaPoint HoldInShutter(TnaPoint p) const;

    platform::PlatformImage* FCanvas = nullptr;
    std::int32_t FKind = 0;
    const TabDICOMFileInfo* FFileInfo = nullptr;
    bool FLabelShown = false;
    std::unique_ptr<TiaShapeLabel> FLabel;
    std::int32_t FGrabbed = 0;
    const iMeasurementView* FShowPort = nullptr;
    std::unique_ptr<TnaShape> FShape;
    float FRowScale = 1.0f;
    float FColumnScale = 1.0f;
    std::unique_ptr<TiaShapeCoordinatesProcessing> FMapping;
    std::int32_t FPointCount = 0;
    std::array<TnaPoint, 4> FPoints{};
    std::string FUnit;
    // The pointer on the canvas picture during a drag.
    TnaPoint FPointer{};
};

class TnaLineMeasurement : public TnaShapeMeasurement {
public:
    TnaLineMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view, std::int32_t x,
                       std::int32_t y)
        : TnaShapeMeasurement(fileInfo, view, x, y, 1)
    {
    }
    std::string GetValueText() const override;
};

class TnaAngleMeasurement : public TnaShapeMeasurement {
public:
    TnaAngleMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view, std::int32_t x,
                        std::int32_t y)
        : TnaShapeMeasurement(fileInfo, view, x, y, 2)
    {
    }
    std::string GetValueText() const override;
};

class TnaPixelsValueMeasurement : public TnaShapeMeasurement {
public:
    TnaPixelsValueMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view, std::int32_t x,
                              std::int32_t y)
        : TnaShapeMeasurement(fileInfo, view, x, y, 3)
    {
    }
    std::string GetValueText() const override;
};

class TnaEllipseMeasurement : public TnaShapeMeasurement {
public:
    TnaEllipseMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view, std::int32_t x,
                          std::int32_t y);
    void BeginDrag() override;
    void Normalise() override;
    void PlaceLabel(std::int32_t x, std::int32_t y) override;

    struct Statistics {
        std::int64_t count = 0;
        float mean = 0.0f;
        float deviation = 0.0f;
        double area = 0.0;
    };
    // Mean and deviation of the pixels inside the ellipse (foci rule) and the
    // area, from the stored points.
    Statistics ComputeStatistics() const;
    // The deviation, mean and area lines, in that order.
    std::array<std::string, 3> GetTexts() const;

    float GetMean() const { return FMean; }
    float GetDeviation() const { return FDeviation; }

private:
    std::array<std::string, 3> TextsOf(const Statistics& s) const;

    std::int32_t FAnchorX = 0;
    std::int32_t FAnchorY = 1;
    float FMean = 0.0f;
    float FDeviation = 0.0f;
};

// "%.2f" with a point whatever the locale.
std::string FormatFixed2(double value);
