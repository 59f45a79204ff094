// The window of source slices that an MPR series holds in memory (its first
// slice and size, set by the memory budget), the three planes' positions, the
// cross-line coordinates, and a 30 ms poll that reports when every slice of
// the window holds its frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "display/mpr/TiaShowPortMPR.h"
#include "display/view/TnaPoint.h"
#include "platform/PlatformTimer.h"
#include "viewer/TnaToolsManager.h"

class TsgMPRSingleAlgorithmContainer;

class TnaMPRManager : public TnaToolsManagerBasis {
public:
    static constexpr int kPollMs = 30;
    using TimerFactory = std::function<std::unique_ptr<platform::PlatformTimer>()>;

    TnaMPRManager(TiaShowPortMPR* top, TiaShowPortMPR* front, TiaShowPortMPR* side, const TnaMPRSliceObjects* slices,
                  TimerFactory timers = {});
    ~TnaMPRManager() override;

    void ApplyToAll() override {}
    void Reset() override {}

    std::int32_t GetTopIndex() const;
    void SetTopIndex(std::int32_t i);
    std::int32_t GetFrontIndex() const;
    void SetFrontIndex(std::int32_t i);
    std::int32_t GetSideIndex() const;
    void SetSideIndex(std::int32_t i);
    std::int32_t GetFrontLastIndex() const;
    std::int32_t GetSideLastIndex() const;

    std::int32_t GetFirstSlice() const { return FFirstSlice; }
    std::int32_t GetLastSlice() const { return FFirstSlice + FWindowSize - 1; }
    std::int32_t GetWindowSize() const { return FWindowSize; }
    std::int32_t GetSliceCount() const { return std::int32_t(FSlices->size()); }
    bool IsForward() const { return FForward; }
    void SetFirstSlice(std::int32_t v);
    void SetWindowSize(std::int32_t n);
    void CentrePlanes();
    void StartLoading();
    bool AreWindowSlicesLoaded() const;
    void OnPollTimer();
    bool IsPolling() const { return FPoll->IsActive(); }

    TsgMPRSingleAlgorithmContainer* GetTopAlgorithm() const;
    TsgMPRSingleAlgorithmContainer* GetFrontAlgorithm() const;
    TsgMPRSingleAlgorithmContainer* GetSideAlgorithm() const;

    std::int32_t GetTopSagittalLine() const;
    std::int32_t GetTopCoronalLine() const;
    std::int32_t GetSideCoronalLine() const;
    std::int32_t GetSideAxialLine() const;
    std::int32_t GetFrontSagittalLine() const;
    std::int32_t GetFrontAxialLine() const;

    std::function<void()> OnSlicesReady;
    std::function<void()> OnWindowChanged;

private:
    static TnaMPRProcessing* Plane(TiaShowPortMPR* port) { return port ? port->GetMPRProcessing() : nullptr; }
    static std::int32_t IndexOf(TiaShowPortMPR* port);
    static void SetIndexOf(TiaShowPortMPR* port, std::int32_t i);
    // The canvas point of a plane's stored-image point.
    static TnaPoint Map(TiaShowPortMPR* port, std::int32_t column, std::int32_t row);
    // The canvas row of the line across a plane at stored row `row`.
    static std::int32_t RowLine(TiaShowPortMPR* port, std::int32_t row);

    std::unique_ptr<platform::PlatformTimer> FPoll;
    const TnaMPRSliceObjects* FSlices;
    TiaShowPortMPR* FTop;
    TiaShowPortMPR* FFront;
    TiaShowPortMPR* FSide;
    std::int32_t FFirstSlice = 0;
    bool FForward = true;
    std::int32_t FWindowSize = 0;
};
