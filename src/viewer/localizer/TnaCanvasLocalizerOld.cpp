/*
 * Shows a package's current localizer image and draws slice lines straight into its picture.
 * SetPackage loads the geometry and attaches the canvas to the image's show port; from then on
 * each paint of that port comes back through DrawLines, which puts the style's dotted lines down
 * first and the current line last. The current line alone is saved and restored through
 * FBackground, so it can move without a full repaint. Style, zoom and invert changes go through
 * RedrawByStyle, while a drag moves only the current line and reports its index on release.
 */
#include "viewer/localizer/TnaCanvasLocalizerOld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "platform/gui/PlatformPainter.h"
#include "records/images/TabDICOMFileInfo.h"
#include "viewer/TnaDicomPackage.h"

namespace {

// A canvas coordinate: the localizer value times the zoom, truncated; the
// value was clipped to the image area, so it is finite and small.
std::int32_t ToCanvas(float v, float zoom)
{
    const double scaled = double(v) * double(zoom);
    // Tested before the clamp, since a NaN would pass through std::clamp and its conversion to an
    // integer is undefined.
    if (!std::isfinite(scaled)) return 0;
    return std::int32_t(std::clamp(scaled, -1.0e9, 1.0e9));
}

// The first three values are the row direction, the last three the column direction.
void Split(const float orientation[6], float row[3], float column[3])
{
    for (int i = 0; i < 3; ++i) {
        row[i] = orientation[i];
        column[i] = orientation[i + 3];
    }
}

}  // namespace

TnaCanvasLocalizerOld::TnaCanvasLocalizerOld(platform::PlatformControl* parent) : TabCanvasBasis(parent)
{
    // No caption band and no bevels: the image fills the panel.
    FTopBand = 0;
    FPanel->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FCaption->SetVisible(false);
    FImage->SetBounds(0, 0, 1, 1);
    FBackground.SetImage(&FImage->Picture());
    FBackground.SetPenWidth(1);
    FImage->OnMouseDown = [this](platform::PlatformButton button, std::int32_t x, std::int32_t y) {
        if (button == platform::PlatformButton::Left) LocalizerMouseDown(x, y);
    };
    FImage->OnMouseMove = [this](std::int32_t x, std::int32_t y) { LocalizerMouseMove(x, y); };
    FImage->OnMouseUp = [this](platform::PlatformButton button, std::int32_t, std::int32_t) {
        if (button == platform::PlatformButton::Left) LocalizerMouseUp();
    };
}

TnaCanvasLocalizerOld::~TnaCanvasLocalizerOld() = default;

TnaAvailableDicomObjectBasis* TnaCanvasLocalizerOld::CurrentLocalizer() const
{
    return FPackage ? FPackage->GetCurrentLocalizer() : nullptr;
}

TnaDicomProcessingBasis* TnaCanvasLocalizerOld::LocalizerView() const
{
    TnaAvailableDicomObjectBasis* scout = CurrentLocalizer();
    return scout && scout->GetShowPort() ? scout->GetShowPort()->GetDicomProcessing() : nullptr;
}

float TnaCanvasLocalizerOld::GetZoom() const
{
    const TnaDicomProcessingBasis* view = LocalizerView();
    // The fallback of 1 also keeps the result above zero, which matters because SliceLine divides
    // by it.
    return view && view->GetZoom() > 0.0f ? view->GetZoom() : 1.0f;
}

std::int32_t TnaCanvasLocalizerOld::GetLocalizerCount() const { return FPackage ? FPackage->GetLocalizerCount() : 0; }

void TnaCanvasLocalizerOld::SizeToView()
{
    const TnaDicomProcessingBasis* view = LocalizerView();
    if (!view) return;
    SetWidth(view->GetZoomedSourceWidth());
    SetHeight(view->GetZoomedSourceHeight());
}

void TnaCanvasLocalizerOld::SetPackage(TnaDicomPackageUsual* package)
{
    // Another localizer of the same series: the one shown until now lets go
    // of this canvas.
    if (package && package == FPackage) {
        for (TnaAvailableDicomObjectBasis* scout : package->GetLocalizerList()) {
            TiaShowPortBasis* port = scout->GetShowPort();
            if (port && port->GetCanvas() == this && scout != package->GetCurrentLocalizer()) {
                port->OnAfterDraw = nullptr;
                port->AttachCanvas(nullptr);
            }
        }
    }
    FPackage = package;
    FHasPlane = false;
    // The saved pixels belong to the previous picture; restoring them later would stamp an old
    // strip onto the new one.
    FSaved = false;
    FDrawnLine = {};
    TnaAvailableDicomObjectBasis* scout = CurrentLocalizer();
    if (!scout || !scout->GetShowPort()) return;
    if (const TabDICOMFileInfo* record = scout->GetFileInfo()) {
        float row[3], column[3];
        Split(record->FImageOrientation, row, column);
        FGeometry.SetLocalizer(record->FImagePosition, row, column);
        FHasPlane = FGeometry.HasPlane();
    }
    TiaShowPortBasis* port = scout->GetShowPort();
    port->AttachCanvas(this);
    // Every paint of the localizer (the first one once its pixels are in,
    // and any later one) covers the lines: they are drawn again on it.
    port->OnAfterDraw = [this](TiaShowPortBasis*) { DrawLines(); };
    SizeToView();
    port->Draw();
}

TnaLocalizerLine TnaCanvasLocalizerOld::SliceLine(std::int32_t i)
{
    TnaLocalizerLine none;
    if (!FPackage || !FHasPlane) return none;
    TnaAvailableDicomObjectBasis* image = FPackage->GetObject(i);
    TnaAvailableDicomObjectBasis* scout = CurrentLocalizer();
    if (!image || !scout || !image->GetFileInfo() || !scout->GetFileInfo()) return none;
    const TabDICOMFileInfo& record = *image->GetFileInfo();
    const TabDICOMFileInfo& scoutRecord = *scout->GetFileInfo();
    float row[3], column[3];
    Split(record.FImageOrientation, row, column);
    // An image without orientation has no plane to cut the localizer with.
    if (!TiaCalculationLocalizer::IsPlane(row, column)) return none;
    // Written as a negated "greater than" so that a NaN spacing is refused together with zero and
    // negative ones.
    if (!(scoutRecord.FColumnSpacing > 0.0f) || !(scoutRecord.FRowSpacing > 0.0f)) return none;
    const TnaLocalizerAxisHit hit = FGeometry.Intersect(record.FImagePosition, row, column);
    // Moving along a row crosses columns, so the row distance is divided by the column spacing:
    // 120 mm at 0.5 mm per column gives x0 = 240. An axis that was not hit has distance 0, and
    // Clip goes by the found flags instead.
    const float x0 = hit.rowDistance / scoutRecord.FColumnSpacing;
    const float y0 = hit.columnDistance / scoutRecord.FRowSpacing;
    const float zoom = GetZoom();
    // Turns the canvas size back into localizer pixels, the unit of x0 and y0: a canvas 256 wide
    // at zoom 0.5 gives w = 512.
    const float w = float(std::int32_t(float(GetImageWidth()) / zoom));
    const float h = float(std::int32_t(float(GetImageHeight()) / zoom));
    return TiaCalculationLocalizer::Clip(hit.foundRow, hit.foundColumn, x0, y0, w, h);
}

void TnaCanvasLocalizerOld::DrawSliceLine(std::int32_t i, bool save, bool dotted)
{
    const TnaLocalizerLine line = SliceLine(i);
    const float zoom = GetZoom();
    platform::PlatformImage& picture = FImage->Picture();
    if (save) {
        // The old line is removed before the new one is checked, so it also disappears when the
        // new image has no line; the early return below then still refreshes the control.
        if (FSaved) FBackground.Restore();
        FSaved = false;
        FDrawnLine = {};
    }
    if (!line.valid) {
        if (save) FImage->Refresh();
        return;
    }
    const std::int32_t x1 = ToCanvas(line.x1, zoom), y1 = ToCanvas(line.y1, zoom);
    const std::int32_t x2 = ToCanvas(line.x2, zoom), y2 = ToCanvas(line.y2, zoom);
    if (save) {
        const TnaPoint ends[2] = {TnaPoint{x1, y1}, TnaPoint{x2, y2}};
        // Must come before the painting below, or the saved strip would contain the line it is
        // meant to erase.
        FBackground.Save(ends, 2);
        FSaved = true;
        FDrawnLine = {true, float(x1), float(y1), float(x2), float(y2)};
    }
    {
        platform::PlatformPainter painter(picture);
        painter.SetPen(kLineColour, 1, dotted);
        painter.MoveTo(x1, y1);
        painter.LineTo(x2, y2);
    }
    // Counts lines really drawn: an image without a valid line has returned earlier and is left
    // out.
    if (dotted) ++FDottedCount;
    FImage->Refresh();
}

void TnaCanvasLocalizerOld::Refresh()
{
    if (!FPackage) return;
    const TnaNavigatorManagerBasis* navigator = FPackage->GetNavigatorManager();
    // Takes the index from the navigator, replacing one reached by a drag. A missing navigator or
    // a negative index gives image 0.
    FCurrentIndex = navigator ? std::max(navigator->GetIndex(), 0) : 0;
    DrawSliceLine(FCurrentIndex, true, false);
}

void TnaCanvasLocalizerOld::RedrawByStyle()
{
    TnaAvailableDicomObjectBasis* scout = CurrentLocalizer();
    if (!scout || !scout->GetShowPort()) return;
    // A fresh picture of the localizer takes every line away; its after-draw
    // event draws them again.
    scout->GetShowPort()->Draw();
}

void TnaCanvasLocalizerOld::DrawLines()
{
    if (!FPackage) return;
    // The picture has just been repainted, so the strip saved from the old one must not be
    // restored onto it.
    FSaved = false;
    FDottedCount = 0;
    const std::int32_t count = FPackage->GetCount();
    if (FStyle == 2 && count > 0) {
        DrawSliceLine(0, false, true);
        DrawSliceLine(count - 1, false, true);
    } else if (FStyle == 3) {
        for (std::int32_t i = 0; i < count; ++i) DrawSliceLine(i, false, true);
    }
    // The current line comes last so that its saved background includes the dotted lines; moving
    // it later then leaves them whole.
    Refresh();
}

// The style is kept even without a package and takes effect at the first paint after one is set.
// The same holds for the two other styles.
void TnaCanvasLocalizerOld::SetStyle1()
{
    FStyle = 1;
    if (FPackage) RedrawByStyle();
}

void TnaCanvasLocalizerOld::SetStyle2()
{
    FStyle = 2;
    if (FPackage) RedrawByStyle();
}

void TnaCanvasLocalizerOld::SetStyle3()
{
    FStyle = 3;
    if (FPackage) RedrawByStyle();
}

void TnaCanvasLocalizerOld::CopyViewToLocalizers()
{
    const TnaDicomProcessingBasis* view = LocalizerView();
    if (!view) return;
    // FPackage needs no check of its own here, because LocalizerView returns null without a
    // package.
    for (TnaAvailableDicomObjectBasis* scout : FPackage->GetLocalizerList()) {
        TnaDicomProcessingBasis* other = scout->GetShowPort() ? scout->GetShowPort()->GetDicomProcessing() : nullptr;
        if (other && other != view) other->CopyStateFrom(view);
    }
}

void TnaCanvasLocalizerOld::SetZoom(float zoom)
{
    TnaDicomProcessingBasis* view = LocalizerView();
    if (!view) return;
    view->SetZoom(zoom);
    // The order matters: the new zoom is set on the current view first, the other localizers copy
    // it, and SizeToView then reads the zoomed size before the redraw.
    CopyViewToLocalizers();
    SizeToView();
    RedrawByStyle();
}

void TnaCanvasLocalizerOld::SetZoom100() { SetZoom(1.0f); }

void TnaCanvasLocalizerOld::SetZoom50() { SetZoom(0.5f); }

void TnaCanvasLocalizerOld::Invert()
{
    TnaAvailableDicomObjectBasis* scout = CurrentLocalizer();
    if (!scout) return;
    auto* usual = dynamic_cast<TnaAvailableDicomObjectUsual*>(scout);
    // The inversion itself is left to the OnInvert handler. Its result is then copied to the
    // series' other localizers, so switching between them keeps the same look.
    if (OnInvert && usual && usual->GetShowPortUsual()) OnInvert(usual->GetShowPortUsual()->GetDicomProcessingUsual());
    CopyViewToLocalizers();
    RedrawByStyle();
}

void TnaCanvasLocalizerOld::SelectLocalizer(std::int32_t index)
{
    if (!FPackage || FPackage->GetLocalizerCount() == 0) return;
    index = std::clamp(index, 0, FPackage->GetLocalizerCount() - 1);
    FPackage->SetCurrentLocalizerIndex(index);
    // Listeners already see the new index in the package, while the canvas is still attached to
    // the earlier localizer. Passing the same package to SetPackage then makes it release that
    // one.
    if (OnLocalizerChanged) OnLocalizerChanged();
    SetPackage(FPackage);
}

void TnaCanvasLocalizerOld::LocalizerMouseDown(std::int32_t x, std::int32_t y)
{
    FPressed = true;
    FLastX = x;
    FLastY = y;
}

void TnaCanvasLocalizerOld::LocalizerMouseMove(std::int32_t x, std::int32_t y)
{
    if (!FPressed || !FPackage || FPackage->GetCount() == 0) return;
    const std::int64_t dx = std::int64_t(x) - FLastX;
    const std::int64_t dy = std::int64_t(y) - FLastY;
    // The threshold shrinks with the zoom: 5 canvas pixels at zoom 1, 2.5 at zoom 0.5, where a
    // move of 3 is enough. Smaller moves return without touching FLastX and FLastY, so a slow drag
    // adds up. If both directions reach the threshold, the horizontal one counts.
    const float threshold = float(kStepThreshold) * GetZoom();
    bool horizontal;
    std::int64_t f;
    if (float(std::llabs(dx)) >= threshold) {
        horizontal = true;
        f = dx;
    } else if (float(std::llabs(dy)) >= threshold) {
        horizontal = false;
        f = dy;
    } else {
        return;
    }
    const std::int32_t last = FPackage->GetCount() - 1;
    const TnaLocalizerLine first = SliceLine(0);
    const TnaLocalizerLine lastLine = SliceLine(last);
    // Which way the series runs across the localizer.
    auto farEnd = [horizontal](const TnaLocalizerLine& l) {
        const float v = horizontal ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
        return std::int32_t(v);
    };
    const bool grows = farEnd(first) < farEnd(lastLine);
    // Makes the line follow the hand whichever way the stack runs. If the first line's far end is
    // at x = 40 and the last one's at 200, a drag to the right steps +1; with the ends swapped it
    // steps -1.
    const std::int32_t step = (f > 0) == grows ? 1 : -1;
    const std::int32_t before = FCurrentIndex;
    FCurrentIndex = std::clamp(FCurrentIndex + step, 0, last);
    // The base moves to the cursor after each step, so distance beyond the threshold is dropped: a
    // jump of 50 pixels still steps one image.
    FLastX = x;
    FLastY = y;
    // At either end of the stack the clamp leaves the index as it was, and nothing is redrawn.
    if (FCurrentIndex != before) DrawSliceLine(FCurrentIndex, true, false);
}

void TnaCanvasLocalizerOld::LocalizerMouseUp()
{
    FPressed = false;
    // Also runs after a plain click without a step, reporting the index already shown.
    if (OnGoToImage) OnGoToImage(FCurrentIndex);
}
