/*
 * Drives one lens through a press, drag and release over the current image and copies its picture
 * to the screen control. Start and Move gather a fresh description of the frame with ViewOf, hand
 * it to the lens, and let ShowLens transfer the computed pixels; Stop hides the lens and forgets
 * the image. FImage ties a drag to the image that was pressed, even if the current image changes
 * meanwhile. The lens control is borrowed and may be null, in which case the lens still computes.
 * The two concrete managers differ only in the lens class they create.
 */
#include "viewer/lens/TnaMagnifierManager.h"

#include <algorithm>
#include <cstring>

#include "display/canvas/TabCanvasBasis.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/view/TnaDisplayTools.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformListControls.h"
#include "records/images/TabDICOMFileInfo.h"
#include "viewer/lens/TnaMagnifierMPR.h"

namespace {

// Photometric interpretation codes of the image record.
constexpr std::int32_t kMonochrome1 = 1;
constexpr std::int32_t kMonochrome2 = 2;
constexpr std::int32_t kRGB = 3;
constexpr std::int32_t kYBRFull = 4;

TnaMagnifierElement ElementOf(TnaPixelsBuffer::Element e)
{
    switch (e) {
    case TnaPixelsBuffer::Element::U8: return TnaMagnifierElement::U8;
    case TnaPixelsBuffer::Element::S8: return TnaMagnifierElement::S8;
    case TnaPixelsBuffer::Element::U16: return TnaMagnifierElement::U16;
    case TnaPixelsBuffer::Element::S16: return TnaMagnifierElement::S16;
    // Leaves the switch for the return below, which also gives any value outside the enumeration a
    // defined result.
    case TnaPixelsBuffer::Element::Pixel32: break;
    }
    return TnaMagnifierElement::Pixel32;
}

TnaMagnifierPhotometric PhotometricOf(std::int32_t code)
{
    switch (code) {
    case kMonochrome1: return TnaMagnifierPhotometric::Monochrome1;
    case kMonochrome2: return TnaMagnifierPhotometric::Monochrome2;
    case kRGB:
    case kYBRFull: return TnaMagnifierPhotometric::Colour;
    default: return TnaMagnifierPhotometric::Other;
    }
}

std::int32_t ScreenBits()
{
    TnaDisplayTools tools;
    tools.Detect();
    // The lens knows only two depths: a 32-bit screen gives 24, while a 16-bit screen falls back
    // to 8.
    return tools.GetBitsPerPixel() >= 24 ? 24 : 8;
}

}  // namespace

TnaMagnifierManagerBasis::TnaMagnifierManagerBasis(TnaDicomPackageBasis* package, std::unique_ptr<TnaMagnifier> lens,
                                                   platform::PlatformImageView* lensImage)
    : TnaToolsManagerBasis(package), FLens(std::move(lens)), FLensImage(lensImage)
{
}

TnaMagnifierManagerBasis::~TnaMagnifierManagerBasis() = default;

bool TnaMagnifierManagerBasis::ViewOf(TnaAvailableDicomObjectBasis* image, TnaMagnifierView& view,
                                      TnaMagnifierCanvas& canvas)
{
    // Every check that can fail comes before the first write, so on false both view and canvas are
    // as the caller passed them. On true the port and its canvas are known to be non-null, which
    // Start relies on.
    if (!image || !image->GetShowPort()) return false;
    TiaShowPortBasis* port = image->GetShowPort();
    const TnaPixelsBuffer* buffer = port->GetPixelsBuffer();
    const TabDICOMFileInfo* record = port->GetFileInfo();
    const TnaDicomProcessingBasis* geometry = port->GetDicomProcessing();
    const TabCanvasBasis* on = port->GetCanvas();
    // Only a prepared frame (state 2) holds the oriented working samples.
    if (!buffer || !record || !geometry || !on || buffer->GetState() != 2 || !buffer->GetBuffer()) return false;
    // Widening the first factor makes the whole product 64-bit, so large dimensions cannot
    // overflow 32 bits. A 512 by 512 frame at 2 bytes per pixel needs 524288 bytes; a buffer
    // holding fewer is refused, as the lens would read past its end.
    const std::int64_t need = std::int64_t(buffer->GetWidth()) * buffer->GetHeight() * buffer->GetBytesPerPixel();
    if (buffer->GetWidth() <= 0 || buffer->GetHeight() <= 0 || need > buffer->GetMainBytes()) return false;

    view.frame = buffer->GetBuffer();
    view.width = buffer->GetWidth();
    view.height = buffer->GetHeight();
    view.element = ElementOf(buffer->GetSampleType());
    view.photometric = PhotometricOf(record->FPhotometric);
    view.bitsStored = record->FBitsStored;
    view.intercept = record->FRescaleIntercept;
    view.slope = record->FRescaleSlope;
    // Without a window level the view keeps the width and centre it was constructed with.
    if (const TnaWindowLevel* wl = port->GetWindowLevel()) {
        view.windowWidth = wl->GetWindow();
        view.windowCentre = wl->GetLevel();
    }
    view.zoom = geometry->GetZoom();
    // The shown rectangle's corner tells the lens which part of the frame lies at the canvas
    // image's origin when the view is scrolled.
    const TnaRect shown = buffer->GetRect();
    view.visibleLeft = shown.Left;
    view.visibleTop = shown.Top;
    view.negative = geometry->GetInvert();
    view.aspect = geometry->GetAspect();
    view.rotated = geometry->IsTurned();

    canvas.left = on->GetImageLeft();
    canvas.top = on->GetImageTop();
    canvas.width = on->GetImageWidth();
    canvas.height = on->GetImageHeight();
    return true;
}

void TnaMagnifierManagerBasis::Start(std::int32_t x, std::int32_t y)
{
    TnaAvailableDicomObjectBasis* image = GetCurrentImage();
    TnaMagnifierView view;
    TnaMagnifierCanvas canvas;
    if (!ViewOf(image, view, canvas)) return;
    // Set only after ViewOf succeeded, so Move has an image whose frame could be read at the
    // press.
    FImage = image;
    // The control becomes a child of the image's own canvas panel, so the bounds set in ShowLens
    // are relative to that panel.
    if (FLensImage) platform::PlatformSetParent(*FLensImage, image->GetShowPort()->GetCanvas()->GetPanel());
    FLens->Start(view, canvas, x, y);
    ShowLens();
}

void TnaMagnifierManagerBasis::Move(std::int32_t x, std::int32_t y)
{
    // Mouse moves without a visible lens, such as those after a failed Start, end here.
    if (!FLens->IsVisible()) return;
    // The frame may have been prepared again (a new frame, a window change)
    // since the press: the lens reads it as it is now.
    TnaMagnifierView view;
    TnaMagnifierCanvas canvas;
    if (!ViewOf(FImage, view, canvas)) {
        // The frame or canvas is gone in mid-drag: the lens is hidden, and later moves stop at the
        // visibility check until the next press.
        Stop();
        return;
    }
    // The lens takes the new view and canvas before the new position, so the move is worked out
    // against the current frame.
    FLens->Follow(view, canvas);
    FLens->Move(x, y);
    ShowLens();
}

void TnaMagnifierManagerBasis::Stop()
{
    FLens->Hide();
    FImage = nullptr;
    if (!FLensImage) return;
    FLensImage->SetVisible(false);
    // Off the canvas between presses: a canvas destroyed by a layout change
    // does not take the lens control with it.
    platform::PlatformSetParent(*FLensImage, nullptr);
}

void TnaMagnifierManagerBasis::ShowLens()
{
    if (!FLensImage) return;
    const platform::PlatformImage& picture = FLens->GetPicture();
    const std::int32_t l = FLens->GetSize();
    const bool grey = FLens->GetBytesPerPixel() == 1;
    // Depth and size are set before the rows are written, since ScanLine must return rows of the
    // new layout.
    FLensImage->SetDepth(grey ? 8 : 24);
    FLensImage->SetImageSize(l, l);
    for (std::int32_t row = 0; row < l; ++row) {
        const std::uint8_t* from = picture.ScanLine(row);
        std::uint8_t* to = FLensImage->ScanLine(row);
        if (grey) {
            std::memcpy(to, from, std::size_t(l));
        } else {
            // The lens packs three bytes per pixel, the control's rows take four, so each pointer
            // has its own step. For a side of 100, a row reads 300 bytes and writes 400; the
            // colour bytes keep their order and the fourth is set to 255.
            for (std::int32_t i = 0; i < l; ++i, from += 3, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
            }
        }
    }
    FLensImage->SetBounds(FLens->GetLensLeft(), FLens->GetLensTop(), l, l);
    FLensImage->SetVisible(true);
    FLensImage->BringToFront();
    FLensImage->Refresh();
}

TnaMagnifierManagerUsual::TnaMagnifierManagerUsual(TnaDicomPackageBasis* package,
                                                   platform::PlatformImageView* lensImage)
    : TnaMagnifierManagerBasis(package, std::make_unique<TnaMagnifier>(ScreenBits()), lensImage)
{
}

TnaMagnifierManagerMPR::TnaMagnifierManagerMPR(TnaDicomPackageBasis* package, platform::PlatformImageView* lensImage)
    : TnaMagnifierManagerBasis(package, std::make_unique<TnaMagnifierMPR>(ScreenBits()), lensImage)
{
}
