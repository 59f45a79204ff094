#include "display/view/TnaWindowLevel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/view/SaturatingTrunc.h"
#include "display/view/TnaColorTable.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaLUTProcessing.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

// Stored-unit quantities far beyond any sample range, so that their sums and
// differences stay inside 64 bits before the final clamp.
constexpr std::int64_t kFar = std::int64_t(1) << 40;

std::int64_t TruncFar(long double value) { return std::clamp(SaturatingTrunc<std::int64_t>(value), -kFar, kFar); }

}  // namespace

struct TnaWindowLevel::ImageFrames {
    std::vector<TnaWindowLevel*> views;
    bool known = false;
    // Whether the range is in the values after a lookup table.
    bool throughTable = false;
    std::int32_t low = 0;
    std::int32_t high = 0;
};

TnaWindowLevel::~TnaWindowLevel()
{
    LeaveImage();
    TnaColorTable::DestroyShared();
}

void TnaWindowLevel::JoinImage(const std::shared_ptr<ImageFrames>& image)
{
    FImage = image;
    FImageSlot = image->views.size();
    image->views.push_back(this);
}

void TnaWindowLevel::LeaveImage()
{
    if (!FImage) return;
    // The last view takes this one's place: a view leaves in constant time,
    // however many frames the image has.
    std::vector<TnaWindowLevel*>& views = FImage->views;
    if (FImageSlot < views.size() && views[FImageSlot] == this) {
        views[FImageSlot] = views.back();
        views[FImageSlot]->FImageSlot = FImageSlot;
        views.pop_back();
    }
    FImage.reset();
}

void TnaWindowLevel::Attach(const TabDICOMFileInfo* record, const TnaDicomProcessingBasis* view,
                            const TnaLUTProcessing* lut)
{
    FFileInfo = record;
    FView = view;
    FLUT = lut;
    // The frame's values change meaning with the table: they are taken again.
    FFrameRangeKnown = false;
    SetDefault();
    TakeImageRange();
}

std::int32_t TnaWindowLevel::GetBitsStored() const
{
    if (!FFileInfo) return 16;
    std::int32_t bits = FFileInfo->FBitsStored;
    if (bits >= 1 && bits <= 16) return bits;
    return FFileInfo->FBytesPerSample == 1 ? 8 : 16;
}

std::int32_t TnaWindowLevel::GetMaxStoredValue() const
{
    return static_cast<std::int32_t>((std::int64_t(1) << (GetBitsStored() % 32)) - 1);
}

float TnaWindowLevel::GetIntercept() const
{
    if (!FFileInfo) return 0.0f;
    float intercept = FFileInfo->FRescaleIntercept;
    return intercept == -1.0f ? 0.0f : intercept;
}

float TnaWindowLevel::GetSlope() const
{
    if (!FFileInfo) return 1.0f;
    float slope = FFileInfo->FRescaleSlope;
    return (slope == -1.0f || slope == 0.0f) ? 1.0f : slope;
}

std::int32_t TnaWindowLevel::GetMaxWindow() const
{
    long double slope = GetSlope();
    if (FLUT) {
        // Tables may fall as well as rise: the span between the end entries
        // either way.
        std::int32_t span = std::abs(std::int32_t(FLUT->GetLastValue()) - std::int32_t(FLUT->GetFirstValue()));
        return TruncToInt32(span * slope);
    }
    return TruncToInt32(GetMaxStoredValue() * slope);
}

void TnaWindowLevel::SetWindow(std::int32_t width)
{
    FPreset = -1;
    FDefaultShown = false;
    FFrameRangeShown = false;
    if (width <= 0) width = 1;
    std::int32_t maxWindow = GetMaxWindow();
    if (width > maxWindow) width = maxWindow;
    FWidth = width;
}

void TnaWindowLevel::SetLevel(std::int32_t centre)
{
    FPreset = -1;
    FDefaultShown = false;
    FFrameRangeShown = false;
    FCenter = centre;
}

std::int32_t TnaWindowLevel::GetPresetCount() const
{
    if (!FFileInfo) return 0;
    return std::clamp(FFileInfo->FWindowCount, 0, 5);
}

void TnaWindowLevel::SelectPreset(std::int32_t index)
{
    std::int32_t count = GetPresetCount();
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    FPreset = index;
    FDefaultShown = false;
    FFrameRangeShown = false;
    if (!FFileInfo) return;
    FWidth = TruncToInt32(FFileInfo->FWindowWidth[index]);
    FCenter = TruncToInt32(FFileInfo->FWindowCenter[index]);
}

void TnaWindowLevel::SetDefault()
{
    // A width below 1 is no window (files carry 0 where they mean none): the
    // first preset with a real width is the default, else the frame's range
    // once known, else the full range.
    for (std::int32_t i = 0; i < GetPresetCount(); ++i) {
        if (FFileInfo->FWindowWidth[i] >= 1.0) {
            SelectPreset(i);
            FDefaultShown = true;
            return;
        }
    }
    if (FFrameRangeKnown) {
        ShowFrameRange();
        FDefaultShown = true;
        return;
    }
    SetWindow(GetMaxWindow());
    long double intercept = GetIntercept();
    long double slope = GetSlope();
    if (FLUT) {
        std::int32_t first = FLUT->GetFirstValue();
        std::int32_t last = FLUT->GetLastValue();
        std::int32_t middle = first + (last - first) / 2;
        SetLevel(TruncToInt32(intercept + slope * middle));
    } else {
        SetLevel(TruncToInt32(intercept + GetMaxWindow() / 2));
    }
    FDefaultShown = true;
}

void TnaWindowLevel::SetFrameRange(std::int32_t lowest, std::int32_t highest)
{
    if (FFrameRangeKnown) return;
    if (!FImage) {
        TakeFrameRange(lowest, highest);
        return;
    }
    // The first frame of the image in (since the lookup table, if any, came)
    // gives the range to all of its frames: a multi-frame image keeps one
    // window while it is stepped through.
    ImageFrames& image = *FImage;
    image.known = true;
    image.throughTable = FLUT != nullptr;
    image.low = lowest;
    image.high = highest;
    for (TnaWindowLevel* view : image.views) view->TakeImageRange();
}

void TnaWindowLevel::ShareFrameRange(TnaWindowLevel& other)
{
    if (&other == this || (FImage && FImage == other.FImage)) return;
    LeaveImage();
    if (!other.FImage) other.JoinImage(std::make_shared<ImageFrames>());
    JoinImage(other.FImage);
    TakeImageRange();
}

void TnaWindowLevel::TakeImageRange()
{
    if (FFrameRangeKnown || !FImage || !FImage->known || FImage->throughTable != (FLUT != nullptr)) return;
    TakeFrameRange(FImage->low, FImage->high);
}

void TnaWindowLevel::TakeFrameRange(std::int32_t lowest, std::int32_t highest)
{
    FFrameRangeKnown = true;
    FFrameLow = std::min(lowest, highest);
    FFrameHigh = std::max(lowest, highest);
    // Only the default without a usable preset gives way to the range: a
    // preset, or a window someone set, stays.
    if (FDefaultShown && FPreset < 0) ShowFrameRange();
}

void TnaWindowLevel::ShowFrameRange()
{
    // The window spans the frame's values: the smallest shows black, the
    // largest white. Width and centre, in rescaled units, are what the
    // window tool shows; the ramp takes the stored range itself, which they
    // may not give exactly.
    const long double a = GetIntercept(), b = GetSlope();
    const long double low = a + b * FFrameLow, high = a + b * FFrameHigh;
    const long double lo = std::min(low, high), hi = std::max(low, high);
    FPreset = -1;
    FWidth = std::max(TruncToInt32(hi - lo), 1);
    FCenter = TruncToInt32(lo + (hi - lo) / 2);
    // A falling slope turns the stored range over: the formula's window
    // stands for it then.
    FFrameRangeShown = b > 0;
}

void TnaWindowLevel::CopyFrom(const TnaWindowLevel* other)
{
    if (!other) return;
    // A view still on its default (a preset, its frame's range, or the full
    // range until its frame comes in) gives each view its own default.
    if (other->FPreset >= 0 || other->FDefaultShown) {
        SetDefault();
        return;
    }
    SetLevel(other->FCenter);
    SetWindow(other->FWidth);
}

bool TnaWindowLevel::IsOutputInverted() const
{
    bool viewInverted = FView && FView->GetInvert();
    bool monochrome1 = FFileInfo && FFileInfo->FPhotometric == 1;
    return viewInverted != monochrome1;
}

void TnaWindowLevel::GetStoredRange(std::int32_t& low, std::int32_t& high) const
{
    if (FFrameRangeShown) {
        low = std::clamp(FFrameLow, kLowestStored, kHighestStored);
        high = std::clamp(FFrameHigh == FFrameLow ? FFrameLow + 1 : FFrameHigh, kLowestStored, kHighestStored);
        return;
    }
    long double a = GetIntercept();
    long double b = GetSlope();
    std::int64_t c = TruncFar(FWidth / b);
    std::int64_t d = TruncFar((FCenter - a) / b);
    std::int64_t lo = d - c / 2;
    std::int64_t hi = d + c / 2;
    if (hi == lo) hi = lo + 1;
    low = static_cast<std::int32_t>(std::clamp<std::int64_t>(lo, kLowestStored, kHighestStored));
    high = static_cast<std::int32_t>(std::clamp<std::int64_t>(hi, kLowestStored, kHighestStored));
}

TnaColorTable& TnaWindowLevel::Update()
{
    std::int32_t low = 0, high = 0;
    GetStoredRange(low, high);
    TnaColorTable& table = TnaColorTable::SharedOrCreate();
    table.Build(low, high, IsOutputInverted());
    return table;
}
