/*
 * Carries the viewer's tool operations to the images of a loaded series and reads values back. A
 * call finds an image through the package, goes through its show port to the view state,
 * window/level or measurements, and works on that object; these are looked up anew, so a change of
 * current image counts from the next call. View and window/level setters change the current image
 * first and then call ApplyToAll, which copies the result only while the flag is set. Measurement
 * methods ignore that flag and choose between the current image and the whole series themselves. A
 * missing package, image or show port gives a no-op or a neutral value.
 */
#include "viewer/TnaToolsManager.h"

#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/overlays/TnaMeasurement.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaWindowLevel.h"
#include "records/patients/TabPatientList.h"
#include "viewer/TnaDicomPackage.h"
#include "viewer/TnaNavigatorManager.h"

void TnaToolsManagerBasis::SetApplyToAll(bool on)
{
    // The flag must be stored before the call, because the overrides test it and would return
    // without copying. Clearing it leaves states already copied as they are.
    FApplyToAll = on;
    if (on) ApplyToAll();
}

TnaAvailableDicomObjectBasis* TnaToolsManagerBasis::GetCurrentImage() const
{
    return FPackage ? FPackage->GetCurrentObject() : nullptr;
}

TnaAvailableDicomObjectBasis* TnaToolsManagerBasis::GetImage(std::int32_t i) const
{
    return FPackage ? FPackage->GetObject(i) : nullptr;
}

std::int32_t TnaToolsManagerBasis::GetImageCount() const { return FPackage ? FPackage->GetCount() : 0; }

std::string TnaToolsManagerBasis::GetModality() const
{
    // The first image answers for the whole series; a missing image, file info or series record
    // gives an empty string.
    TnaAvailableDicomObjectBasis* first = GetImage(0);
    if (!first || !first->GetFileInfo() || !first->GetFileInfo()->FSeries) return {};
    return first->GetFileInfo()->FSeries->GetField(4);
}

TnaDicomProcessingBasis* TnaToolsManagerBasis::ViewOf(TnaAvailableDicomObjectBasis* image)
{
    return image && image->GetShowPort() ? image->GetShowPort()->GetDicomProcessing() : nullptr;
}

TnaDicomProcessingBasis* TnaToolsManagerBasis::CurrentView() const { return ViewOf(GetCurrentImage()); }

void TnaToolsManagerBasis::CopyViewToAll()
{
    // The flag is tested here, so callers may call this after every change without checking it
    // themselves.
    if (!FApplyToAll) return;
    TnaDicomProcessingBasis* current = CurrentView();
    if (!current) return;
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i) {
        TnaDicomProcessingBasis* view = ViewOf(GetImage(i));
        // The source view is skipped, as are images that have no view.
        if (!view || view == current) continue;
        // Panning stays per image: the ordinary view's copy takes the pan
        // centre too, so each keeps its own.
        const std::int32_t x = view->GetPanX(), y = view->GetPanY();
        // The order matters: read the pan, copy, then restore it. With the current view panned to
        // (30, 0) and this one at (5, 5), this one takes the current state but stays at (5, 5).
        view->CopyStateFrom(current);
        view->SetPan(x, y);
    }
}

// Image processing.

template <typename F>
void TnaImageProcessingManager::OnView(F change)
{
    // The change runs before the copy, so the other images receive its result. Without a current
    // view the change is not run, and the copy stops for the same reason.
    if (TnaDicomProcessingBasis* view = CurrentView()) change(*view);
    ApplyToAll();
}

// The whole view state is copied, whichever single property was changed.
void TnaImageProcessingManager::ApplyToAll() { CopyViewToAll(); }

void TnaImageProcessingManager::Reset()
{
    OnView([](TnaDicomProcessingBasis& v) { v.Reset(); });
}

void TnaImageProcessingManager::Pan(std::int32_t dx, std::int32_t dy)
{
    // The copy restores the pan of the other views, so even with apply-to-all set the movement
    // stays with the current image.
    OnView([=](TnaDicomProcessingBasis& v) { v.Pan(dx, dy); });
}

bool TnaImageProcessingManager::GetInvert() const
{
    TnaDicomProcessingBasis* v = CurrentView();
    return v && v->GetInvert();
}

void TnaImageProcessingManager::SetInvert(bool on)
{
    OnView([=](TnaDicomProcessingBasis& v) { v.SetInvert(on); });
}

bool TnaImageProcessingManager::IsLungCadVisible() const
{
    TnaDicomProcessingBasis* v = CurrentView();
    return v && v->IsLungCADVisible();
}

void TnaImageProcessingManager::SetLungCadVisible(bool on)
{
    OnView([=](TnaDicomProcessingBasis& v) { v.SetLungCADVisible(on); });
}

void TnaImageProcessingManager::FlipHorizontal()
{
    // With apply-to-all set, the other images are not flipped themselves: they receive the state
    // that the current view has after its flip. The rotations below work the same way.
    OnView([](TnaDicomProcessingBasis& v) { v.FlipHorizontal(); });
}
void TnaImageProcessingManager::FlipVertical()
{
    OnView([](TnaDicomProcessingBasis& v) { v.FlipVertical(); });
}
void TnaImageProcessingManager::Rotate180()
{
    OnView([](TnaDicomProcessingBasis& v) { v.Rotate180(); });
}
void TnaImageProcessingManager::RotateRight()
{
    OnView([](TnaDicomProcessingBasis& v) { v.RotateRight(); });
}
void TnaImageProcessingManager::RotateLeft()
{
    OnView([](TnaDicomProcessingBasis& v) { v.RotateLeft(); });
}
void TnaImageProcessingManager::ResetOrientation()
{
    OnView([](TnaDicomProcessingBasis& v) { v.ResetOrientation(); });
}

// Window/level.

TnaWindowLevel* TnaWindowLevelManager::Current() const
{
    TnaAvailableDicomObjectBasis* image = GetCurrentImage();
    // Null when there is no image or show port, or when the port has no window/level; the callers
    // test for it.
    return image && image->GetShowPort() ? image->GetShowPort()->GetWindowLevel() : nullptr;
}

void TnaWindowLevelManager::ApplyToAll()
{
    if (!FApplyToAll) return;
    TnaWindowLevel* current = Current();
    if (!current) return;
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i) {
        TnaAvailableDicomObjectBasis* image = GetImage(i);
        TnaWindowLevel* wl = image && image->GetShowPort() ? image->GetShowPort()->GetWindowLevel() : nullptr;
        // The current object is left out, so it is never copied onto itself.
        if (wl && wl != current) wl->CopyFrom(current);
    }
}

void TnaWindowLevelManager::Reset()
{
    TnaWindowLevel* wl = Current();
    if (!wl) return;
    wl->SetDefault();
    ApplyToAll();
}

// Zero stands in when there is no window/level; HasWindowLevel tells that case from a real zero.
std::int32_t TnaWindowLevelManager::GetWindow() const { return Current() ? Current()->GetWindow() : 0; }
std::int32_t TnaWindowLevelManager::GetLevel() const { return Current() ? Current()->GetLevel() : 0; }
std::int32_t TnaWindowLevelManager::GetPresetCount() const { return Current() ? Current()->GetPresetCount() : 0; }

void TnaWindowLevelManager::SetWindow(std::int32_t width)
{
    // Without a window/level nothing is set, and ApplyToAll then returns early by itself, so it
    // needs no guard here.
    if (TnaWindowLevel* wl = Current()) wl->SetWindow(width);
    ApplyToAll();
}

void TnaWindowLevelManager::SetLevel(std::int32_t centre)
{
    if (TnaWindowLevel* wl = Current()) wl->SetLevel(centre);
    ApplyToAll();
}

void TnaWindowLevelManager::SelectPreset(std::int32_t i)
{
    if (TnaWindowLevel* wl = Current()) wl->SelectPreset(i);
    ApplyToAll();
}

std::int32_t TnaWindowLevelManager::GetBitsStored() const
{
    TnaAvailableDicomObjectBasis* image = GetCurrentImage();
    // This comes from the file info, so unlike the window and level it needs no show port.
    return image && image->GetFileInfo() ? image->GetFileInfo()->FBitsStored : 0;
}

// Zoom.

void TnaZoomManager::ApplyToAll() { CopyViewToAll(); }

void TnaZoomManager::Reset()
{
    // This resets the whole view, through the same call the image processing manager uses, and not
    // the zoom alone.
    if (TnaDicomProcessingBasis* v = CurrentView()) v->Reset();
    ApplyToAll();
}

// Without a view the answer is 1.0, so callers never get a zero factor from a missing image.
float TnaZoomManager::GetZoom() const { return CurrentView() ? CurrentView()->GetZoom() : 1.0f; }

void TnaZoomManager::SetZoom(float zoom)
{
    if (TnaDicomProcessingBasis* v = CurrentView()) v->SetZoom(zoom);
    ApplyToAll();
}

std::int32_t TnaZoomManager::GetFixedZoom() const { return CurrentView() ? CurrentView()->GetFitMode() : 0; }

void TnaZoomManager::SetFixedZoom(std::int32_t mode)
{
    if (TnaDicomProcessingBasis* v = CurrentView()) v->SetFitMode(mode);
    ApplyToAll();
}

void TnaZoomManager::BindImages()
{
    // The handlers hold a plain pointer to this manager, so it must outlive their use. Only images
    // present in the package now are bound; ones added later need another call.
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i)
        if (TnaDicomProcessingBasis* v = ViewOf(GetImage(i))) v->SetOnZoomChanged([this](TnaDicomProcessingBasis*) { OnImageZoomChanged(); });
}

void TnaZoomManager::OnImageZoomChanged()
{
    if (OnZoomChanged) OnZoomChanged();
}

// Measurements.

TnaMeasurement* TnaMeasurementManager::Of(TnaAvailableDicomObjectBasis* image)
{
    // Asking this way makes the measurements if the image has none yet; MadeOf only looks.
    return image && image->GetShowPort() ? image->GetShowPort()->GetMeasurement() : nullptr;
}

TnaMeasurement* TnaMeasurementManager::MadeOf(TnaAvailableDicomObjectBasis* image)
{
    return image && image->GetShowPort() ? image->GetShowPort()->GetMeasurementIfMade() : nullptr;
}

TnaMeasurement* TnaMeasurementManager::Current() const { return Of(GetCurrentImage()); }

void TnaMeasurementManager::SetMonochrome(bool on)
{
    // The flag is kept here as well, so IsMonochrome answers even for a series without images. The
    // loop uses Of, so images not measured yet get the setting too.
    FMonochrome = on;
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i)
        if (TnaMeasurement* m = Of(GetImage(i))) m->SetMonochrome(on);
}

std::int32_t TnaMeasurementManager::GetKind() const { return Current() ? Current()->GetKind() : 0; }

void TnaMeasurementManager::SetKind(std::int32_t kind)
{
    // The kind goes to every image regardless of apply-to-all, so the tool stays the same when the
    // user moves to another image.
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i)
        if (TnaMeasurement* m = Of(GetImage(i))) m->SetKind(kind);
}

bool TnaMeasurementManager::HasShapes() const { return Current() && Current()->GetCount() > 0; }

bool TnaMeasurementManager::HasShapesOnAnyImage() const
{
    // An image's measurements are made when first used: one without them has
    // no shapes.
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i)
        if (TnaMeasurement* m = MadeOf(GetImage(i)); m && m->GetCount() > 0) return true;
    return false;
}

bool TnaMeasurementManager::IsMonochromeImage() const { return Current() && Current()->IsMonochromeImage(); }
bool TnaMeasurementManager::IsLineSelected() const { return Current() && Current()->IsLineSelected(); }
std::string TnaMeasurementManager::GetUnitName() const { return Current() ? Current()->GetUnitName() : std::string(); }

void TnaMeasurementManager::DeleteLast()
{
    if (TnaMeasurement* m = Current()) m->DeleteLast();
}

void TnaMeasurementManager::ClearActive()
{
    // Only the current image loses its shapes; ClearAll covers the series.
    if (TnaMeasurement* m = Current()) m->DeleteAll();
}

void TnaMeasurementManager::ClearAll()
{
    // MadeOf keeps the clearing from making measurements for images that were never measured.
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i)
        if (TnaMeasurement* m = MadeOf(GetImage(i))) m->DeleteAll();
}

void TnaMeasurementManager::Calibrate(bool allImages, float length, const std::string& unit)
{
    TnaMeasurement* current = Current();
    if (!current) return;
    // The length is applied on the current image first, because the scales read below result from
    // it. The other images are given those scales, not the length, so they need no calibration
    // line of their own.
    current->Calibrate(length, unit);
    // The parameter alone decides about the other images; the apply-to-all flag plays no part.
    if (!allImages) return;
    const float vertical = current->GetVerticalScale(), horizontal = current->GetHorizontalScale();
    for (std::int32_t i = 0, n = GetImageCount(); i < n; ++i)
        if (TnaMeasurement* m = Of(GetImage(i))) m->SetScale(vertical, horizontal, unit);
}

void TnaMeasurementManager::MouseDown(std::int32_t x, std::int32_t y)
{
    // Each mouse event looks up the current image anew, so a drag relies on that image staying the
    // same from press to release.
    if (TnaMeasurement* m = Current()) m->MouseDown(x, y);
}
void TnaMeasurementManager::MouseMove(std::int32_t x, std::int32_t y)
{
    if (TnaMeasurement* m = Current()) m->MouseMove(x, y);
}
void TnaMeasurementManager::MouseUp()
{
    if (TnaMeasurement* m = Current()) m->MouseUp();
}
