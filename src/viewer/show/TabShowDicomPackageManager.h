#pragma once
// Which loaded series are on the screen and which one is active: four display
// controllers, one per viewer slot, the layout's page of slots, linked
// navigation with its share of the memory budget, and what follows when a
// viewport is closed.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "viewer/TnaDicomPackage.h"
#include "viewer/show/TgbNotActiveSDPProcessing.h"
#include "viewer/show/TgbShowDPOnCanvasAnalyzer.h"
#include "viewer/show/TnaLinkManager.h"

class TabSeriesContainerNode;
class TanICanvas;
class TanIGeneral;
class TanOrvenixUserInterface;
class TiaHeaderRowsTarget;
class TfmLoadingMPR;
class TnaDicomProcessingUsual;
class TnaMainMemoryManager;
class TnaMemoryManager;
class TnaShowDicomPackage;
class TnaSlaveMemoryManager;
class TvsLanguages;

class TabShowDicomPackageManager {
public:
    // The busy cursor number (the animated hourglass when installed).
    static constexpr std::int32_t kHourGlassCursor = 14;

    TabShowDicomPackageManager(TanOrvenixUserInterface* ui, TnaMainMemoryManager* memory, TnaTimerFactory timers,
                               const TvsLanguages* languages = nullptr);
    ~TabShowDicomPackageManager();
    TabShowDicomPackageManager(const TabShowDicomPackageManager&) = delete;
    TabShowDicomPackageManager& operator=(const TabShowDicomPackageManager&) = delete;

    // Binds the window and localizer events and makes the four controllers.
    void Init();
    void SetLoadingWindow(TfmLoadingMPR* window) { FLoadingWindow = window; }

    void ShowPackage(TnaDicomPackageBasis* package, std::int32_t slot);
    void ActivateSlot(std::int32_t slot);
    // The package is about to go: every controller showing it lets go of it
    // first (and the active one is no longer active).
    void ForgetPackage(TnaDicomPackageBasis* package);
    void OnLayout(std::int32_t layoutType);
    void OnLink(bool on);
    void OnViewportClose(std::int32_t slot);
    // The active viewport's tools off (busy cursor) or on (cursor back).
    void EnableTools(bool on);
    void StopCine();
    void PauseCine();
    void ResumeCine();
    void Unlink();
    // Changes of what the viewports show (a series shown or let go, the
    // layout): whoever unlinks for a while tells by it whether the screen
    // it unlinked is still up.
    std::uint64_t GetScreenChanges() const { return FScreenChanges; }
    // Links again, as the Link button does, when the screen is the one of
    // `screenChanges` and may still be linked; true when linked.
    bool Relink(std::uint64_t screenChanges);

    std::int32_t GetFirstVisibleSlot() const { return FAnalyzer.GetPageStart(); }
    bool IsPageFull() const { return FAnalyzer.IsPageFull(); }
    std::string GetLocalizerSlots() const { return FAnalyzer.GetLocalizerSlots(); }
    std::string GetSlots() const { return FAnalyzer.GetSlots(); }
    bool IsEmpty() const;
    bool IsLinked() const { return FLinked; }
    std::int32_t GetLayout() const { return FLayout; }
    TnaShowDicomPackage* GetController(std::int32_t slot) const;
    TnaShowDicomPackage* GetActive() const { return FActive; }
    const TgbNotActiveSDPProcessing& GetNonActive() const { return FNonActive; }
    TnaMemoryManager* GetSlaveMemory(std::int32_t k) const;

    std::function<void(std::int32_t layoutType, const std::string& localizerSlots)> OnLayoutChanged;
    std::function<void()> OnCineStarted;
    std::function<void(const std::string& path, TiaHeaderRowsTarget* requester, TabSeriesContainerNode* series)> OnReadHeader;
    std::function<void(TnaDicomPackageBasis* package)> OnViewportClosed;
    std::function<void()> OnAllViewportsClosed;

private:
    std::unique_ptr<TnaShowDicomPackage> CreateShowPackage(std::int32_t slot);
    void OnPackageShown();
    void OnImageChanged();
    void OnLocalizerInvert(TnaDicomProcessingUsual* view);
    void FireCineStarted();
    void FireLayoutChanged();
    bool CanLink() const;
    void SplitMemory();
    void MergeMemory();
    // Every slave memory manager lets go of its packages and goes.
    void ReleaseSlaves();
    void CloseLocalizer();
    void ReleaseCanvas(TnaShowDicomPackage& controller);
    // The controller lets go of its package; when it is not the active one,
    // the tool windows stay bound to the active viewport.
    void LetGo(TnaShowDicomPackage& controller);
    TanIGeneral* General() const;
    TanICanvas* Canvas() const;

    TanOrvenixUserInterface* FUserInterface;
    TnaMainMemoryManager* FMemory;
    TnaTimerFactory FTimers;
    const TvsLanguages* FLanguages;
    TfmLoadingMPR* FLoadingWindow = nullptr;

    std::int32_t FLayout = 0;
    std::array<std::unique_ptr<TnaShowDicomPackage>, 4> FControllers;
    TnaShowDicomPackage* FActive = nullptr;
    TgbNotActiveSDPProcessing FNonActive;
    TnaLinkManager FLinkManager;
    std::array<std::unique_ptr<TnaSlaveMemoryManager>, 3> FSlaves;
    bool FLinked = false;
    std::uint64_t FScreenChanges = 0;
    TgbShowDPOnCanvasAnalyzer FAnalyzer;
    bool FToolsOff = false;
    std::int32_t FSavedCursor = 0;
};
