#pragma once
// How one image is looked at in its viewport: size before and after quarter
// turns, pan centre, zoom and its limits, fit mode, the quarter-turn and
// mirror state, the invert flag and the findings-marker flag.
//
// Orientation model: the displayed image is the source turned first (left =
// 90 degrees counter-clockwise, right = clockwise, or none) and then mirrored
// left-right and/or top-bottom, the mirrors acting on the turned image. The
// state is kept in canonical form: no turn with any mirrors, or a turn with
// one mirror or none; a turn with both mirrors is reached only through the
// mirror operations.
//
// TnaDicomProcessingUsual serves ordinary images, TnaDicomProcessingMPR the
// reconstructed planes, whose rows may stand for a spacing other than the
// columns'. Their vertical scale (aspect) applies to the display axis that
// carries the plane's rows: vertical unturned, horizontal when turned.

#include <cstdint>
#include <functional>

#include "display/view/TnaRect.h"

class TnaWindowLevel;

class TnaDicomProcessingBasis {
public:
    using TZoomChangedEvent = std::function<void(TnaDicomProcessingBasis* sender)>;

    TnaDicomProcessingBasis(std::int32_t columns, std::int32_t rows, bool alwaysFit);
    virtual ~TnaDicomProcessingBasis() = default;

    // trunc(unturned height x zoom).
    virtual std::int32_t GetZoomedSourceHeight() const;
    // Orientation reset, pan to the centre, zoom 1, invert and markers off, fit mode 0.
    virtual void Reset();
    // Moves the pan centre by a display-pixel difference.
    virtual void Pan(std::int32_t dx, std::int32_t dy);
    // Copies flips, turns, invert, markers, zoom and fit mode (not the pan).
    virtual void CopyStateFrom(const TnaDicomProcessingBasis* other);
    // The visible rectangle of the current (turned) image for a canvas size;
    // fits first when a fit mode is set.
    virtual TnaRect GetVisibleRect(std::int32_t canvasWidth, std::int32_t canvasHeight);

    void SetZoom(float zoom);
    float GetZoom() const { return FZoom; }
    std::int32_t GetFitMode() const { return FFitMode; }
    void SetFitMode(std::int32_t mode) { FFitMode = mode; }
    bool GetInvert() const { return FInvert; }
    void SetInvert(bool invert) { FInvert = invert; }
    bool IsLungCADVisible() const { return FLungCADVisible; }
    void SetLungCADVisible(bool visible) { FLungCADVisible = visible; }
    void SetWindowLevel(TnaWindowLevel* windowLevel) { FWindowLevel = windowLevel; }
    TnaWindowLevel* GetWindowLevel() const { return FWindowLevel; }
    void SetOnZoomChanged(TZoomChangedEvent event) { OnZoomChanged = std::move(event); }

    void FlipHorizontal();
    void FlipVertical();
    void Rotate180();
    void RotateLeft();
    void RotateRight();
    void ResetOrientation();
    bool IsRotatedLeft() const { return FRotatedLeft; }
    bool IsRotatedRight() const { return FRotatedRight; }
    bool IsFlippedHorizontal() const { return FFlipHorizontal; }
    bool IsFlippedVertical() const { return FFlipVertical; }
    bool IsTurned() const { return FRotatedLeft || FRotatedRight; }

    std::int32_t GetZoomedSourceWidth() const;
    float GetAspect() const { return FAspect; }
    void SetHeight(std::int32_t rows);

    std::int32_t GetSourceWidth() const { return FSourceWidth; }
    std::int32_t GetSourceHeight() const { return FSourceHeight; }
    std::int32_t GetCurrentWidth() const { return FCurrentWidth; }
    std::int32_t GetCurrentHeight() const { return FCurrentHeight; }
    std::int32_t GetPanX() const { return FPanX; }
    std::int32_t GetPanY() const { return FPanY; }
    void SetPan(std::int32_t x, std::int32_t y)
    {
        FPanX = x;
        FPanY = y;
    }

protected:
    // Sets the zoom that fits the canvas under the fit mode; fires
    // OnZoomChanged when the zoom changes.
    void Fit(std::int32_t canvasWidth, std::int32_t canvasHeight);
    // The visible rectangle with the given scales of the display axes (1.0
    // for ordinary images); recentres the pan on every axis that fits whole.
    TnaRect ComputeVisibleRect(std::int32_t canvasWidth, std::int32_t canvasHeight, float horizontalScale,
                               float verticalScale);
    void PanScaled(std::int32_t dx, std::int32_t dy, float horizontalScale, float verticalScale);

    std::int32_t FSourceWidth = 0;
    std::int32_t FSourceHeight = 0;
    std::int32_t FCurrentWidth = 0;
    std::int32_t FCurrentHeight = 0;
    bool FInvert = false;
    bool FLungCADVisible = false;
    bool FFlipHorizontal = false;
    bool FFlipVertical = false;
    std::int32_t FFitMode = 0;
    TnaWindowLevel* FWindowLevel = nullptr;
    std::int32_t FPanX = 0;
    std::int32_t FPanY = 0;
    bool FRotatedLeft = false;
    bool FRotatedRight = false;
    float FZoom = 1.0f;
    float FAspect = 1.0f;
    TZoomChangedEvent OnZoomChanged;
};

class TnaDicomProcessingUsual : public TnaDicomProcessingBasis {
public:
    TnaDicomProcessingUsual(std::int32_t columns, std::int32_t rows, bool alwaysFit);
    // Copies the other's pan centre too.
    void CopyStateFrom(const TnaDicomProcessingBasis* other) override;
};

class TnaDicomProcessingMPR : public TnaDicomProcessingBasis {
public:
    TnaDicomProcessingMPR(std::int32_t columns, std::int32_t rows, float rowSpacing, float columnSpacing,
                          bool axial);
    std::int32_t GetZoomedSourceHeight() const override;
    void Pan(std::int32_t dx, std::int32_t dy) override;
    // Never fits.
    TnaRect GetVisibleRect(std::int32_t canvasWidth, std::int32_t canvasHeight) override;
};
