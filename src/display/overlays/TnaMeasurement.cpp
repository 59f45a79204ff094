/*
 * Keeps the measurements in drawing order and turns mouse events into creating, selecting and
 * dragging them. A press selects a hit measurement and moves it to the end of the list, or creates
 * one of the current kind; moves and the release then act on the selected one. Each shape draws
 * over the ones before it, so erasing runs through the list backwards and drawing forwards. Scales
 * and unit are held here and pushed to each measurement when they change.
 */
#include "display/overlays/TnaMeasurement.h"

#include <algorithm>

#include "records/images/TabDICOMFileInfo.h"

TnaMeasurement::TnaMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view)
    : FShowPort(view), FFileInfo(fileInfo)
{
    if (fileInfo) {
        FRowScale = fileInfo->FRowSpacing;
        FColumnScale = fileInfo->FColumnSpacing;
        FUnit = std::string(fileInfo->FSpacingUnit.View());
    }
    // A spacing of -1 or 0 gives no usable scale, so lengths are then counted in pixels.
    if (FRowScale == -1.0f || FRowScale == 0.0f) FRowScale = 1.0f;
    if (FColumnScale == -1.0f || FColumnScale == 0.0f) FColumnScale = 1.0f;
    if (FUnit.empty()) FUnit = "pix";
}

TnaMeasurement::~TnaMeasurement() = default;

void TnaMeasurement::SetKind(std::int32_t kind) { FKind = kind >= 1 && kind <= 4 ? kind : 1; }

void TnaMeasurement::SetCanvas(platform::PlatformImage* canvas)
{
    FCanvas = canvas;
    for (auto& m : FShapes) m->Attach(canvas);
}

void TnaMeasurement::SetMonochrome(bool on)
{
    FMonochrome = on;
    for (auto& m : FShapes) m->SetMonochrome(on);
    EraseAll();
    DrawAll();
}

bool TnaMeasurement::IsMonochromeImage() const
{
    return FFileInfo && (FFileInfo->FPhotometric == 1 || FFileInfo->FPhotometric == 2);
}

bool TnaMeasurement::IsLineSelected() const { return FSelected && FSelected->GetKind() == 1; }

std::int32_t TnaMeasurement::GetSelectedLinePixels() const
{
    return IsLineSelected() ? FSelected->GetLinePixels() : -1;
}

void TnaMeasurement::Append(std::unique_ptr<TnaShapeMeasurement> measurement)
{
    // Attached on joining, since SetCanvas reaches only the measurements already in the list.
    measurement->Attach(FCanvas);
    FShapes.push_back(std::move(measurement));
}

void TnaMeasurement::MouseDown(std::int32_t x, std::int32_t y)
{
    auto hit = FShapes.end();
    for (auto it = FShapes.begin(); it != FShapes.end(); ++it)
        if ((*it)->HitTest(x, y)) {
            // The search runs from the oldest, so the oldest wins where several are hit.
            hit = it;
            break;
        }
    if (hit != FShapes.end()) {
        TnaShapeMeasurement* m = hit->get();
        m->GrabAt(x, y);
        // The selected measurement is already last, so neither the order nor the other shapes need
        // to change.
        if (m == FSelected) {
            if (m->GetKind() != 3) m->SetHandlesVisible(false);
            m->BeginDrag();
            return;
        }
        // Erased before the list is reordered, because EraseAll must go back through the order the
        // shapes were drawn in.
        EraseAll();
        std::unique_ptr<TnaShapeMeasurement> moved = std::move(*hit);
        // The pointer was moved out first, so this removes an empty slot and m stays valid.
        FShapes.erase(hit);
        FShapes.push_back(std::move(moved));
        FSelected = m;
        if (m->GetKind() != 3) m->SetHandlesVisible(false);
        m->BeginDrag();
        DrawAll();
        return;
    }

    std::unique_ptr<TnaShapeMeasurement> created;
    switch (FKind) {
    case 2: created = std::make_unique<TnaAngleMeasurement>(FFileInfo, FShowPort, x, y); break;
    case 3:
        if (IsMonochromeImage()) created = std::make_unique<TnaPixelsValueMeasurement>(FFileInfo, FShowPort, x, y);
        break;
    case 4: created = std::make_unique<TnaEllipseMeasurement>(FFileInfo, FShowPort, x, y); break;
    default: created = std::make_unique<TnaLineMeasurement>(FFileInfo, FShowPort, x, y); break;
    }
    // Kind 3 on an image that is not monochrome creates nothing, and the press only clears the
    // selection.
    if (!created) {
        FSelected = nullptr;
        return;
    }
    TnaShapeMeasurement* m = created.get();
    // The current values may come from Calibrate or SetScale and differ from those of the image's
    // record.
    m->SetRowScale(FRowScale);
    m->SetColumnScale(FColumnScale);
    m->SetUnit(FUnit);
    Append(std::move(created));
    FSelected = m;
    if (m->GetKind() == 3) m->SetHandlesVisible(true);
    m->SetMonochrome(FMonochrome);
    m->BeginDrag();
    m->Redraw();
    if (m->GetKind() == 3) m->ShowLabel();
}

void TnaMeasurement::MouseMove(std::int32_t dx, std::int32_t dy)
{
    if (!FSelected) return;
    FSelected->MoveGrabbed(dx, dy);
    // Erasing this one alone is enough, as it is the last drawn and nothing lies over it.
    FSelected->Erase();
    FSelected->Redraw();
    if (FSelected->GetKind() == 3) FSelected->ShowLabel();
}

void TnaMeasurement::MouseUp()
{
    if (!FSelected) return;
    FSelected->SetHandlesVisible(true);
    FSelected->Erase();
    FSelected->Redraw();
    FSelected->ShowLabel();
}

void TnaMeasurement::DeleteLast()
{
    if (!FSelected || FShapes.empty()) return;
    FSelected->Erase();
    // The selected measurement is the last in the list, so this frees it; the one before it
    // becomes selected, which is what lets DeleteAll go on.
    FShapes.pop_back();
    FSelected = FShapes.empty() ? nullptr : FShapes.back().get();
}

void TnaMeasurement::DeleteAll()
{
    while (FSelected) DeleteLast();
}

void TnaMeasurement::Calibrate(double length, const std::string& unit)
{
    if (!IsLineSelected()) {
        // SetScale turns the negative values into 1.0.
        SetScale(-1.0f, -1.0f, unit);
        return;
    }
    const double pixels = FSelected->GetLineLength();
    // Also keeps a zero length out of the division below.
    if (pixels < 1.0) return;
    // A line of 200 pixels said to be 50 long gives 0.25 per pixel, used for rows and columns
    // alike.
    const float scale = float(length / pixels);
    SetScale(scale, scale, unit);
}

void TnaMeasurement::SetScale(float rowScale, float columnScale, const std::string& unit)
{
    FRowScale = rowScale > 0.0f ? rowScale : 1.0f;
    FColumnScale = columnScale > 0.0f ? columnScale : 1.0f;
    FUnit = unit;
    for (auto& m : FShapes) {
        m->SetColumnScale(FColumnScale);
        m->SetRowScale(FRowScale);
        m->SetUnit(FUnit);
    }
    EraseAll();
    DrawAll();
}

void TnaMeasurement::EraseAll()
{
    // Newest first: a later shape's saved background can contain parts of earlier ones, which
    // would reappear if those were erased before it.
    for (auto it = FShapes.rbegin(); it != FShapes.rend(); ++it) (*it)->Erase();
}

void TnaMeasurement::DrawAll()
{
    for (auto& m : FShapes) {
        m->Redraw();
        m->ShowLabel();
    }
}
