#pragma once
// The magnifier lens: a square picture of the frame's neighbourhood under the
// mouse, resampled bilinearly from the working frame (stored values after the
// lookup table and orientation, rows bottom-up; 32-bit colour pixels with
// byte 0 unused and bytes 1, 2, 3 red, green, blue) and, for monochrome
// images, mapped to grey by its own table: either the window/level range or,
// with optimization, the part of it that the values under the lens use.
//
// The lens only computes: the owner places a control at GetLensLeft /
// GetLensTop over the canvas image and shows GetPicture.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gui/PlatformImage.h"

// How the working frame holds its samples.
enum class TnaMagnifierElement { U8, S8, U16, S16, Pixel32 };

// The kind of picture the frame is.
enum class TnaMagnifierPhotometric { Monochrome1, Monochrome2, Colour, Other };

// What the lens reads of the displayed image and its view.
struct TnaMagnifierView {
    const std::uint8_t* frame = nullptr;  // the working frame, bottom-up
    std::int32_t width = 0;
    std::int32_t height = 0;
    TnaMagnifierElement element = TnaMagnifierElement::U8;
    TnaMagnifierPhotometric photometric = TnaMagnifierPhotometric::Monochrome2;
    std::int32_t bitsStored = 8;
    double intercept = 0.0;
    double slope = 1.0;
    std::int32_t windowWidth = 256;
    std::int32_t windowCentre = 128;
    float zoom = 1.0f;
    // The visible source rectangle's top-left corner for the canvas image.
    std::int32_t visibleLeft = 0;
    std::int32_t visibleTop = 0;
    bool negative = false;
    // Reconstructed planes: the row-axis scale of the view and whether it is
    // turned a quarter (read by the MPR lens only).
    float aspect = 1.0f;
    bool rotated = false;
};

// The canvas image the lens is over, in its parent's coordinates.
struct TnaMagnifierCanvas {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class TnaMagnifier {
public:
    static constexpr std::int32_t kMinSize = 80;
    static constexpr std::int32_t kMaxSize = 300;
    // Room for the largest lens at 3 bytes a pixel, plus 10.
    static constexpr std::size_t kOutputBytes = 270010;

    // displayBits: 24 for a 24-bit (or deeper) screen, anything else 8.
    explicit TnaMagnifier(std::int32_t displayBits);
    virtual ~TnaMagnifier() = default;
    TnaMagnifier(const TnaMagnifier&) = delete;
    TnaMagnifier& operator=(const TnaMagnifier&) = delete;

    bool IsOptimization() const { return FOptimization; }
    void SetOptimization(bool value) { FOptimization = value; }
    float GetFactor() const { return FFactor; }
    // Within [1, 10]; not a number gives 1.
    void SetFactor(float factor);
    std::int32_t GetSize() const { return FSize; }
    // Rounded down to a multiple of 4 (see RoundSize), then kept in [80, 300].
    void SetSize(std::int32_t size);
    // The size with its two low bits cleared, 4 less again when it was not a
    // multiple of 4.
    static std::int32_t RoundSize(std::int32_t size);

    // Factor times the view's zoom when the view is enlarged, else the factor.
    float GetEffectiveFactor() const;
    // The columns of the source window the lens magnifies.
    std::int32_t GetWindowSide() const;
    // Its rows (the columns, but for a stretched reconstructed plane).
    std::int32_t GetWindowRows() const;
    std::int32_t GetOriginX() const { return FX; }
    std::int32_t GetOriginY() const { return FY; }

    // Mouse down at (x, y) of the canvas image: places the lens over the
    // canvas, shows it and draws.
    void Start(const TnaMagnifierView& view, const TnaMagnifierCanvas& canvas, std::int32_t x, std::int32_t y);
    // The shown image's frame or view as it is now (a frame prepared again
    // since Start may lie elsewhere); the lens keeps its place and settings.
    void Follow(const TnaMagnifierView& view, const TnaMagnifierCanvas& canvas)
    {
        FView = view;
        FCanvas = canvas;
    }
    // Mouse moved while the lens is shown.
    void Move(std::int32_t x, std::int32_t y);
    // The view changed (new frame, window, zoom) under a shown lens.
    void Redraw();
    void Hide() { FVisible = false; }
    bool IsVisible() const { return FVisible; }
    std::int32_t GetLensLeft() const { return FLensLeft; }
    std::int32_t GetLensTop() const { return FLensTop; }

    // The source origin of the window centred on canvas point (x, y).
    void ToSourceOrigin(std::int32_t x, std::int32_t y);
    // Keeps the window inside the frame (the origin never below 0).
    void ClampOrigin();
    // The grey table of a monochrome image for the current window.
    void PrepareTable();
    std::uint8_t MapValue(std::int32_t v) const;
    std::int32_t GetLow() const { return FLow; }
    std::int32_t GetHigh() const { return FHigh; }
    // The table holds entries for stored values GetTableFirst onward.
    std::int32_t GetTableFirst() const { return FTableFirst; }
    std::size_t GetTableLength() const { return FTable.size(); }

    // Renders the window into the output and paints it into the picture.
    void Draw();
    // The lens picture: GetSize square, 24-bit or 8-bit grey.
    const platform::PlatformImage& GetPicture() const { return FPicture; }
    // The last render: GetSize rows of GetSize pixels, bottom row first.
    const std::uint8_t* GetOutput() const { return FOutput.get(); }
    std::int32_t GetBytesPerPixel() const { return FBytesPerPixel; }

protected:
    // The scale of the rows against the columns.
    virtual float Aspect() const { return 1.0f; }
    virtual bool ShowsColour() const { return true; }
    const TnaMagnifierView& View() const { return FView; }

private:
    bool IsMonochrome() const;
    bool IsNegativeOutput() const;
    void FindRange();
    void Place(std::int32_t x, std::int32_t y);
    void Paint();
    template <typename Sample>
    void RenderMono(Sample sample);
    void RenderColour();

    TnaMagnifierView FView;
    TnaMagnifierCanvas FCanvas;
    bool FOptimization = true;
    std::vector<std::uint8_t> FTable;
    std::int32_t FTableFirst = 0;
    // Zeroed by calloc: the pages are taken when a lens is first drawn, not
    // when the series opens.
    struct FreeBytes {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], FreeBytes> FOutput;
    std::int32_t FFoundMaximum = 0;
    std::int32_t FFoundMinimum = 0;
    std::int32_t FHigh = 0;
    std::int32_t FLow = 0;
    float FFactor = 2.0f;
    std::int32_t FX = -1;
    std::int32_t FY = -1;
    std::int32_t FDisplayBits = 24;
    std::int32_t FBytesPerPixel = 3;
    std::int32_t FSize = kMinSize;
    bool FVisible = false;
    std::int32_t FLensLeft = 0;
    std::int32_t FLensTop = 0;
    platform::PlatformImage FPicture;
};
