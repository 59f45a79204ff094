#pragma once
// The canvas of the localizer window: shows the current localizer image of
// a series and draws on it the line along which an image of the series cuts
// the localizer's plane. Style 1 draws the current image's line, style 2 also
// the first and last images' lines dotted, style 3 every image's line dotted.
// A drag moves the current line through the stack one image per mouse move;
// releasing the mouse asks to go to the image whose line is shown.

#include <cstdint>
#include <functional>
#include <memory>

#include "display/canvas/TabCanvasBasis.h"
#include "display/canvas/TiaSaveBitmap.h"
#include "viewer/localizer/TiaCalculationLocalizer.h"

class TnaAvailableDicomObjectBasis;
class TnaDicomPackageUsual;
class TnaDicomProcessingUsual;
class TnaDicomProcessingBasis;
class TnaMemoryManager;

class TnaCanvasLocalizerOld : public TabCanvasBasis {
public:
    static constexpr std::uint32_t kLineColour = 0xFFFFFF;
    static constexpr std::int32_t kStepThreshold = 5;

    explicit TnaCanvasLocalizerOld(platform::PlatformControl* parent);
    ~TnaCanvasLocalizerOld() override;

    void SetPackage(TnaDicomPackageUsual* package);
    TnaDicomPackageUsual* GetPackage() const { return FPackage; }
    // Lets go of the package without touching it (it may be gone already).
    void ForgetPackage()
    {
        FPackage = nullptr;
        FHasPlane = false;
        FSaved = false;
        FDrawnLine = {};
    }
    // Draws the current image's line (the navigator's index).
    void Refresh();
    void SelectLocalizer(std::int32_t index);
    void SetStyle1();
    void SetStyle2();
    void SetStyle3();
    std::int32_t GetStyle() const { return FStyle; }
    void SetZoom100();
    void SetZoom50();
    void Invert();
    std::int32_t GetLocalizerCount() const;
    void SetMemoryManager(TnaMemoryManager* memoryManager) { FMemoryManager = memoryManager; }
    TnaMemoryManager* GetMemoryManager() const { return FMemoryManager; }
    std::int32_t GetCurrentIndex() const { return FCurrentIndex; }

    // The line of image i in localizer pixels, clipped to the image area
    // (no line without a package, image or plane).
    TnaLocalizerLine SliceLine(std::int32_t i);
    // The current line in canvas pixels, as last drawn (none when nothing was
    // drawn).
    const TnaLocalizerLine& GetDrawnLine() const { return FDrawnLine; }
    // How many lines the last redraw drew dotted.
    std::int32_t GetDottedCount() const { return FDottedCount; }
    // The zoom of the current localizer image's view (1 without one).
    float GetZoom() const;

    std::function<void(std::int32_t index)> OnGoToImage;
    std::function<void()> OnLocalizerChanged;
    std::function<void(TnaDicomProcessingUsual* view)> OnInvert;

    // Mouse on the canvas image (canvas pixels).
    void LocalizerMouseDown(std::int32_t x, std::int32_t y);
    void LocalizerMouseMove(std::int32_t x, std::int32_t y);
    void LocalizerMouseUp();

private:
    TnaAvailableDicomObjectBasis* CurrentLocalizer() const;
    TnaDicomProcessingBasis* LocalizerView() const;
    // Draws image i's line; `save` makes it the current line (the pixels
    // under the previous current line come back first).
    void DrawSliceLine(std::int32_t i, bool save, bool dotted);
    // Draws the localizer again, and with it the lines of the style.
    void RedrawByStyle();
    // The lines of the style on a freshly painted localizer.
    void DrawLines();
    void SizeToView();
    void SetZoom(float zoom);
    void CopyViewToLocalizers();

    TnaMemoryManager* FMemoryManager = nullptr;
    std::int32_t FCurrentIndex = -1;
    TnaDicomPackageUsual* FPackage = nullptr;
    TiaCalculationLocalizer FGeometry;
    // The localizer image has an orientation the lines can be found on.
    bool FHasPlane = false;
    TiaSaveBitmap FBackground;
    bool FSaved = false;
    std::int32_t FStyle = 1;
    bool FPressed = false;
    std::int32_t FLastX = 0;
    std::int32_t FLastY = 0;
    TnaLocalizerLine FDrawnLine;
    std::int32_t FDottedCount = 0;
};
