/*
 * Moves a window of source slices along a series, keeps the three planes inside it and turns their
 * positions into cross-line coordinates on the canvas. The positions themselves live in the
 * planes' processing objects; only the window's start, size and direction are held here. Moving
 * the window updates the planes, recentres them, raises OnWindowChanged and then asks the window's
 * buffers to load. A single-shot timer then re-arms itself until the whole window is loaded, and
 * OnSlicesReady follows. The axial plane counts slices from the start of the series, while callers
 * see its index relative to the window.
 */
#include "viewer/TnaMPRManager.h"

#include <algorithm>

#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/mpr/TnaAvailableDicomObjectMPR.h"
#include "display/mpr/TnaMPRProcessing.h"
#include "display/overlays/TiaShapeCoordinatesProcessing.h"

TnaMPRManager::TnaMPRManager(TiaShowPortMPR* top, TiaShowPortMPR* front, TiaShowPortMPR* side,
                             const TnaMPRSliceObjects* slices, TimerFactory timers)
    : TnaToolsManagerBasis(nullptr), FSlices(slices), FTop(top), FFront(front), FSide(side)
{
    FPoll = timers ? timers() : platform::CreatePlatformTimer();
    FPoll->SetInterval(kPollMs);
    // Single shot, so ticks cannot pile up behind a slow handler; OnPollTimer re-arms the timer
    // itself.
    FPoll->SetSingleShot(true);
    FPoll->SetHandler([this] { OnPollTimer(); });
}

// The timer's handler captures this, so polling ends before the members go.
TnaMPRManager::~TnaMPRManager() { FPoll->Stop(); }

std::int32_t TnaMPRManager::IndexOf(TiaShowPortMPR* port)
{
    TnaMPRProcessing* p = Plane(port);
    return p ? p->GetIndex() : 0;
}

void TnaMPRManager::SetIndexOf(TiaShowPortMPR* port, std::int32_t i)
{
    if (TnaMPRProcessing* p = Plane(port)) p->SetIndex(i);
}

// The plane stores a series index: with a window starting at slice 40, a stored 52 is reported as
// 12.
std::int32_t TnaMPRManager::GetTopIndex() const { return IndexOf(FTop) - FFirstSlice; }

void TnaMPRManager::SetTopIndex(std::int32_t i)
{
    // The inner max keeps the upper bound at 0 while the window size is still 0; std::clamp is
    // undefined when its upper bound is below the lower.
    i = std::clamp(i, 0, std::max(FWindowSize - 1, 0));
    SetIndexOf(FTop, i + FFirstSlice);
}

std::int32_t TnaMPRManager::GetFrontIndex() const { return IndexOf(FFront); }
void TnaMPRManager::SetFrontIndex(std::int32_t i) { SetIndexOf(FFront, i); }
std::int32_t TnaMPRManager::GetSideIndex() const { return IndexOf(FSide); }
void TnaMPRManager::SetSideIndex(std::int32_t i) { SetIndexOf(FSide, i); }
std::int32_t TnaMPRManager::GetFrontLastIndex() const { return Plane(FFront) ? Plane(FFront)->GetLastIndex() : 0; }
std::int32_t TnaMPRManager::GetSideLastIndex() const { return Plane(FSide) ? Plane(FSide)->GetLastIndex() : 0; }

void TnaMPRManager::CentrePlanes()
{
    // A window of 25 slices starting at 40 puts the axial plane on slice 52.
    SetIndexOf(FTop, FFirstSlice + FWindowSize / 2);
    SetIndexOf(FFront, GetFrontLastIndex() / 2);
    SetIndexOf(FSide, GetSideLastIndex() / 2);
}

void TnaMPRManager::SetFirstSlice(std::int32_t v)
{
    const std::int32_t old = FFirstSlice;
    FFirstSlice = v;
    // The window is pushed back to end on the last slice: with 100 slices and a window of 25, a
    // request for 90 gives 75.
    if (FFirstSlice + FWindowSize - 1 >= GetSliceCount()) FFirstSlice = GetSliceCount() - FWindowSize;
    // An empty series has a window size of at least 1 once it is set, so the line above can give
    // -1.
    if (FFirstSlice < 0) FFirstSlice = 0;
    // Compared after clamping, so pushing against either end neither recentres the planes nor
    // reloads anything, and the direction is kept.
    if (FFirstSlice == old) return;
    for (TiaShowPortMPR* port : {FTop, FFront, FSide})
        if (TnaMPRProcessing* p = Plane(port)) p->SetFirstSlice(FFirstSlice);
    CentrePlanes();
    FForward = old < FFirstSlice;
    // Raised before StartLoading, which skips slices without a pixels buffer, so a buffer the
    // handler provides is still picked up.
    if (OnWindowChanged) OnWindowChanged();
    StartLoading();
}

void TnaMPRManager::SetWindowSize(std::int32_t n)
{
    // Unlike SetFirstSlice, this raises no event and starts no loading; the caller does that.
    FWindowSize = std::clamp(n, 1, std::max(GetSliceCount(), 1));
    if (FFirstSlice + FWindowSize > GetSliceCount()) FFirstSlice = std::max(GetSliceCount() - FWindowSize, 0);
    for (TiaShowPortMPR* port : {FTop, FFront, FSide})
        if (port && port->GetAvailableObjectMPR()) port->GetAvailableObjectMPR()->SetSliceCount(FWindowSize);
    CentrePlanes();
}

void TnaMPRManager::StartLoading()
{
    for (std::int32_t i = FFirstSlice; i <= GetLastSlice() && i < GetSliceCount(); ++i) {
        TnaAvailableDicomObjectMPRContainer* slice = (*FSlices)[std::size_t(i)];
        if (slice && slice->GetShowPort() && slice->GetShowPort()->GetPixelsBuffer())
            slice->GetShowPort()->GetPixelsBuffer()->Load();
    }
    // Started even when there was nothing to load, so OnSlicesReady comes from the timer and not
    // from inside this call.
    FPoll->Start();
}

bool TnaMPRManager::AreWindowSlicesLoaded() const
{
    for (std::int32_t i = FFirstSlice; i <= GetLastSlice() && i < GetSliceCount(); ++i) {
        TnaAvailableDicomObjectMPRContainer* slice = (*FSlices)[std::size_t(i)];
        const TnaPixelsBuffer* buffer =
            slice && slice->GetShowPort() ? slice->GetShowPort()->GetPixelsBuffer() : nullptr;
        // A slice without a port or buffer counts as not loaded and keeps the poll running. An
        // empty window never gets here and counts as loaded.
        if (!buffer || buffer->GetState() == 0) return false;
    }
    return true;
}

void TnaMPRManager::OnPollTimer()
{
    FPoll->Stop();
    if (AreWindowSlicesLoaded()) {
        // Nothing touches the timer after this call, so the handler may move the window and start
        // a new poll.
        if (OnSlicesReady) OnSlicesReady();
    } else {
        FPoll->Start();
    }
}

TsgMPRSingleAlgorithmContainer* TnaMPRManager::GetTopAlgorithm() const
{
    return Plane(FTop) ? Plane(FTop)->GetAlgorithm() : nullptr;
}
TsgMPRSingleAlgorithmContainer* TnaMPRManager::GetFrontAlgorithm() const
{
    return Plane(FFront) ? Plane(FFront)->GetAlgorithm() : nullptr;
}
TsgMPRSingleAlgorithmContainer* TnaMPRManager::GetSideAlgorithm() const
{
    return Plane(FSide) ? Plane(FSide)->GetAlgorithm() : nullptr;
}

TnaPoint TnaMPRManager::Map(TiaShowPortMPR* port, std::int32_t column, std::int32_t row)
{
    if (!port || !port->GetPixelsBuffer()) return {};
    const TnaDicomProcessingBasis* view = static_cast<const TiaShowPortBasis*>(port)->GetDicomProcessing();
    // Without a processing object the image is mapped unstretched, with an aspect of 1.
    TiaShapeCoordinatesProcessing mapper(port->GetPixelsBuffer(), view ? view->GetAspect() : 1.0f);
    return mapper.ImageToCanvas(column, row);
}

std::int32_t TnaMPRManager::RowLine(TiaShowPortMPR* port, std::int32_t row)
{
    // A slice of a coronal or sagittal plane is a band of rows on the canvas
    // (the plane's aspect stretches it): the line runs through the band's
    // middle, where the canvas point maps back to that slice; the band's
    // edge may map to its neighbour.
    const std::int32_t edge = Map(port, 0, row).Y;
    if (!port || !port->GetPixelsBuffer()) return edge;
    const TnaDicomProcessingBasis* view = static_cast<const TiaShowPortBasis*>(port)->GetDicomProcessing();
    TiaShapeCoordinatesProcessing mapper(port->GetPixelsBuffer(), view ? view->GetAspect() : 1.0f);
    // The held rows may run either way: the band lies beside the edge
    // towards the next row or towards the one before.
    for (const std::int32_t neighbour : {row + 1, row - 1}) {
        const std::int32_t other = Map(port, 0, neighbour).Y;
        // Summed in 64 bits so that two large coordinates cannot overflow. If row 10 starts at
        // canvas row 40 and row 11 at 44, the middle is 42, accepted only if it maps back to row
        // 10.
        const std::int32_t middle = std::int32_t((std::int64_t(edge) + other) / 2);
        if (mapper.CanvasToImage(0, middle).Y == row) return middle;
    }
    // Neither middle maps back to the row, which can happen when the plane is drawn so small that
    // neighbouring rows share a canvas row.
    return edge;
}

std::int32_t TnaMPRManager::GetTopSagittalLine() const { return Map(FTop, GetSideIndex(), 0).X; }
std::int32_t TnaMPRManager::GetTopCoronalLine() const { return Map(FTop, 0, GetFrontIndex()).Y; }
std::int32_t TnaMPRManager::GetSideCoronalLine() const
{
    const TabDICOMFileInfo* record = FSide ? FSide->GetFileInfo() : nullptr;
    const std::int32_t columns = record ? record->FColumns : 0;
    // The sagittal view's columns run against the coronal index: with 512 columns, index 0 is
    // drawn at column 511 and index 511 at column 0.
    return Map(FSide, columns - 1 - GetFrontIndex(), 0).X;
}
// Uses the window-relative index, because the reconstructed planes have one row for each slice of
// the window, not of the series.
std::int32_t TnaMPRManager::GetSideAxialLine() const { return RowLine(FSide, GetTopIndex()); }
std::int32_t TnaMPRManager::GetFrontSagittalLine() const { return Map(FFront, GetSideIndex(), 0).X; }
std::int32_t TnaMPRManager::GetFrontAxialLine() const { return RowLine(FFront, GetTopIndex()); }
