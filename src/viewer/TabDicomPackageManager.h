// The series loaded into the viewer: four slots, one per viewer slot 1-4.
// Sending a series to a slot makes a new package there (the old one is
// released first), a localizer request hands images to a slot's ordinary
// package, and closing a viewport releases its package. Every package's
// reads and ready notice come out through this manager's events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/mpr/TnaEnableMPR.h"
#include "viewer/TnaDicomPackage.h"

class TnaMemoryManager;
class TvsLanguages;

class TabDicomPackageManager {
public:
    static constexpr std::int32_t kSlots = 4;

    // `memory` frees a package's buffers before it goes (the main memory
    // manager); `timers` makes the packages' timers.
    explicit TabDicomPackageManager(TnaMemoryManager* memory, TnaTimerFactory timers = {},
                                    const TvsLanguages* languages = nullptr);
    ~TabDicomPackageManager();
    TabDicomPackageManager(const TabDicomPackageManager&) = delete;
    TabDicomPackageManager& operator=(const TabDicomPackageManager&) = delete;

    std::string Initialize() { return {}; }
    // Loads `records` (held by the series of `node`, which the manager takes
    // in every case) into `slot` (1-4). Returns the empty text, or why the
    // series cannot be shown (nothing changes then).
    std::string LoadPackage(std::unique_ptr<TabPatientContainerNode> node, TnaRecordList records, std::int32_t slot,
                            bool mpr);
    // The slot's ordinary package takes the records as its localizer images.
    void SetLocalizerImages(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records,
                            std::int32_t slot);
    void ReleasePackage(TnaDicomPackageBasis* package);
    // A lookup table that will not arrive (the load queue's report).
    void MarkLUTFailed(TnaAvailableDicomObjectBasis* image);

    TnaDicomPackageBasis* GetPackage(std::int32_t slot) const;
    // The slot (1-4) that holds `package`; 0 when none does.
    std::int32_t GetSlotOf(const TnaDicomPackageBasis* package) const;
    // Orders records by the z of Image Position (Patient), largest first; a
    // z that does not compare goes last; equal ones keep their order.
    static void OrderByZ(TnaRecordList& records);

    TnaReadPixelsEvent OnReadPixels;
    TnaReadLUTEvent OnReadLUT;
    std::function<void(TnaDicomPackageBasis*)> OnPackageReady;
    // Fired while the old package still lives, just before it is destroyed.
    std::function<void(TnaDicomPackageBasis*)> OnPackageReplaced;
    // A load or localizer request left files without views, past the frame
    // bound of one view: the first such file's path, why (the frames and
    // files past the bound, naming it) and its series node. Fired once per
    // load or request, after the package has loaded (and logged then).
    std::function<void(const std::string& path, const std::string& why, const void* series)> OnFramesPastBound;
    // The frames a package made from now on holds at most
    // (TnaPixelsBuffer::kMaxFrames unless set).
    void SetFrameBound(std::int32_t frames) { FFrameBound = frames; }
    // The requests of requesters that are about to go must be forgotten (the
    // load queue's DropRequests).
    std::function<void(const std::function<bool(const void*)>& belongs)> OnDropRequests;

private:
    void Bind(TnaDicomPackageBasis& package);
    void Release(std::unique_ptr<TnaDicomPackageBasis> package);
    void DropRequestsOf(const TnaDicomPackageBasis& package, bool localizersOnly);
    // Logs and tells what the package's last load left past its bound.
    void TellPastBound(const TnaDicomPackageBasis& package);

    std::array<std::unique_ptr<TnaDicomPackageBasis>, kSlots> FSlots;
    TnaEnableMPR FMPRChecker;
    TnaMemoryManager* FMemory;
    TnaTimerFactory FTimers;
    const TvsLanguages* FLanguages;
    std::int32_t FFrameBound = TnaPixelsBuffer::kMaxFrames;
};
