#pragma once
// Overlay shapes drawn straight into a canvas picture: a polyline (with arcs
// at its inner points) or an ellipse over the bounding box of its points,
// with square handles on the points and an optional black-and-white
// double-line style. A shape keeps the pixels it covers and is erased by
// putting them back.
#include <array>
#include <cstdint>
#include <memory>

#include "display/canvas/TiaSaveBitmap.h"
#include "display/view/TnaPoint.h"
#include "platform/gui/PlatformImage.h"

namespace platform {
class PlatformPainter;
}

class TnaShape {
public:
    static constexpr std::int32_t kMaxPoints = 10;

    TnaShape();
    virtual ~TnaShape();
    TnaShape(const TnaShape&) = delete;
    TnaShape& operator=(const TnaShape&) = delete;

    // The caller keeps n within kMaxPoints.
    virtual void SetCount(std::int32_t n);
    virtual void SetPoint(std::int32_t x, std::int32_t y, std::int32_t i);
    virtual void MovePoint(std::int32_t dx, std::int32_t dy, std::int32_t i);
    virtual void MoveSegment(std::int32_t dx, std::int32_t dy, std::int32_t i);

    // The canvas picture drawn into; not owned.
    void Attach(platform::PlatformImage* image);
    void SetColor(std::uint32_t color) { FColor = color; }
    std::uint32_t GetColor() const { return FColor; }
    void SetPenWidth(std::int32_t width) { FPenWidth = width; }
    std::int32_t GetPenWidth() const { return FPenWidth; }
    void SetMonochrome(bool on) { FMonochrome = on; }
    bool IsMonochrome() const { return FMonochrome; }
    void SetHandlesVisible(bool on) { FHandlesVisible = on; }
    bool AreHandlesVisible() const { return FHandlesVisible; }
    void SetHandleSize(std::int32_t size);
    std::int32_t GetHandleSize() const { return FHandleSize; }
    std::int32_t GetCount() const { return FCount; }
    // The caller keeps i below kMaxPoints.
    TnaPoint GetPoint(std::int32_t i) const { return FPoints[std::size_t(i)]; }
    std::uint8_t GetBackgroundPenWidth() const { return FBackground->GetPenWidth(); }

    // Index of the first point whose handle square holds (x, y), or -1.
    std::int32_t HitPoint(std::int32_t x, std::int32_t y) const;

    void SaveBackground();
    void RestoreBackground();
    void ForgetBackground();
    void Draw();
    void SaveAndDraw();

protected:
    virtual void DrawOutline(platform::PlatformPainter& painter) = 0;
    virtual void DrawExtras(platform::PlatformPainter& painter) = 0;
    virtual void ShiftForShadow();
    virtual void UnshiftShadow();
    void DrawHandles(platform::PlatformPainter& painter);
    void RaiseBackgroundPenWidth(std::int32_t width);

    std::int32_t FPenWidth = 1;
    bool FMonochrome = false;
    std::uint32_t FColor = 255;
    std::int32_t FCount = 0;
    std::int32_t FHandleSize = 0;
    bool FHandlesVisible = false;
    std::unique_ptr<TiaSaveBitmap> FBackground;
    platform::PlatformImage* FImage = nullptr;
    std::array<TnaPoint, kMaxPoints> FPoints;
    std::array<std::int32_t, kMaxPoints> FShadowShift;
};

// A polyline from point 0 through point FCount - 1, with arcs marking the
// angle at each inner point.
class TnaShapeLine : public TnaShape {
public:
    void SetArcVisible(bool on) { FArcVisible = on; }
    void SetArcRadius(std::int32_t radius);

protected:
    void DrawOutline(platform::PlatformPainter& painter) override;
    void DrawExtras(platform::PlatformPainter& painter) override;

private:
    bool FArcVisible = false;
    std::int32_t FArcRadius = 0;
};

// The ellipse inscribed in the bounding box of the points.
class TnaShapeEllipse : public TnaShape {
protected:
    void DrawOutline(platform::PlatformPainter& painter) override;
    void DrawExtras(platform::PlatformPainter&) override {}
};
