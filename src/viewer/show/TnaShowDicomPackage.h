#pragma once
// The display controller of one viewport: shows one series package on the
// viewport's canvases, binds it to the tool windows through its tool
// adapters, keeps the captions and the title bar current, runs the redraws the
// adapters ask for and answers the general tool-bar buttons while its
// viewport is the active one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/TnaDicomPackage.h"
#include "viewer/show/TiaInfoCaption.h"

class TabCanvasManagerBasis;
class TabCanvasManagerProcess;
class TabSeriesContainerNode;
class TanOrvenixUserInterface;
class TiaHeaderRowsTarget;
class TiaToolsInterface;
class TiaInfoInterface;
class TnaMagnifierInterface;
class TnaCinematorInterface;
class TnaImageProcessingInterface;
class TnaMatrixInterface;
class TnaMeasurementInterface;
class TnaMemoryManager;
class TnaMPRInterface;
class TnaNavigatorInterface;
class TnaWindowLevelInterface;
class TnaZoomInterface;
class TvsLanguages;

class TnaShowDicomPackage {
public:
    static constexpr int kRefreshMs = 20;

    // `slot` is the viewer slot 1-4; `timers` makes the refresh timer,
    // `cineTimers` the playback clock (none: the platform's precise timer).
    TnaShowDicomPackage(std::int32_t slot, TnaTimerFactory timers, const TvsLanguages* languages = nullptr,
                        TnaTimerFactory cineTimers = {});
    ~TnaShowDicomPackage();
    TnaShowDicomPackage(const TnaShowDicomPackage&) = delete;
    TnaShowDicomPackage& operator=(const TnaShowDicomPackage&) = delete;

    void SetUserInterface(TanOrvenixUserInterface* ui);
    void SetMemoryManager(TnaMemoryManager* manager) { FMemory = manager; }
    // Binds the viewport's canvas manager (its activation raises OnActivate)
    // and shows it.
    void SetCanvasManager(TabCanvasManagerBasis* manager);
    // Binds the package to the adapters and the viewport (null: none).
    void SetPackage(TnaDicomPackageBasis* package);
    // After a package is bound or the viewport becomes active: memory, the
    // localizer, then the 20 ms refresh.
    void AfterLoad();
    // The series leaves the viewport: cine and the refresh stop, the tools go
    // off, the adapters and the canvases let go of the package. Nothing of
    // the package is touched after this.
    void ForgetPackage();
    void ActivateTools(bool on);
    void SetActive(bool on);

    void UpdateCaptions();
    void RedrawPage();
    void Redraw(bool all);
    void RedrawAll();
    void RefreshTools();
    void StopCine();
    void PauseCine();
    void ResumeCine();
    std::string GetCaption() const { return FCaption.GetGeneralCaption(); }

    TnaDicomPackageBasis* GetPackage() const { return FPackage; }
    TnaNavigatorManagerBasis* GetNavigator() const { return FPackage ? FPackage->GetNavigatorManager() : nullptr; }
    TnaNavigatorInterface* GetNavigatorInterface() const { return FNavigatorTool.get(); }
    TnaCinematorInterface* GetCinematorInterface() const { return FCinematorTool.get(); }
    TnaMatrixInterface* GetMatrixInterface() const { return FMatrixTool.get(); }
    TnaZoomInterface* GetZoomInterface() const { return FZoomTool.get(); }
    TiaInfoInterface* GetInfoInterface() const { return FInfoTool.get(); }
    TnaImageProcessingInterface* GetImageProcessingInterface() const { return FImageProcessingTool.get(); }
    TnaWindowLevelInterface* GetWindowLevelInterface() const { return FWindowLevelTool.get(); }
    TnaMeasurementInterface* GetMeasurementInterface() const { return FMeasurementTool.get(); }
    TnaMPRInterface* GetMPRInterface() const { return FMPRTool.get(); }
    TnaMagnifierInterface* GetMagnifierInterface() const { return FMagnifierTool.get(); }
    TabCanvasManagerBasis* GetCanvasManager() const { return FCanvasManager; }
    TnaMemoryManager* GetMemoryManager() const { return FMemory; }
    TanOrvenixUserInterface* GetUserInterface() const { return FUserInterface; }
    const TiaInfoCaption& GetInfoCaption() const { return FCaption; }
    std::int32_t GetSlot() const { return FSlot; }
    bool IsNewPackage() const { return FNewPackage; }
    bool IsRefreshPending() const;
    bool IsCinePlaying() const;

    // The refresh tick: the tools get the current state, then OnShown.
    void OnRefreshTimer();
    // The navigator's page moved: memory, captions, grid, then the redraw.
    void OnPageChanged();
    // The navigator's index moved: tools, title, info panel, OnImageChanged.
    void OnIndexChanged();

    // The general tool-bar buttons, bound while the viewport is active.
    void OnSynchronize(bool on);
    void OnReset();
    void OnLocalizer();
    void OnSaveToFile(const std::string& path);
    void OnSaveToClipboard() {}
    // The info adapter wants the current image's header rows.
    void OnInfoRequested(TiaHeaderRowsTarget* requester);
    // Whether the image the header window lists (as OnInfoRequested picks it)
    // has its pixels not loaded.
    bool IsInfoImageNotLoaded();
    // Whether that image was refused as differing from its record.
    bool IsInfoImageRefused();
    // The file whose rows the header window shows (empty: none).
    std::string InfoImage();
    // The record of the image the header window lists (null: none).
    const TabDICOMFileInfo* InfoRecord();

    std::function<void(std::int32_t slot)> OnActivate;
    std::function<void()> OnShown;
    std::function<void()> OnCineStarted;
    std::function<void()> OnImageChanged;
    std::function<void(const std::string& path, TiaHeaderRowsTarget* requester, TabSeriesContainerNode* series)> OnReadHeader;

private:
    void RequestActivation();
    void ShowTitle();
    void DetachCanvases();
    // On an MPR package: the MPR adapter's slice numbers and cross lines.
    void RefreshMPRLines();
    TnaAvailableDicomObjectBasis* CurrentObject() const;
    // The adapters in the order they are given the user interface, the
    // canvas manager and switched on or off (see the block below).
    std::vector<TiaToolsInterface*> ToolsInActivationOrder() const;

    std::unique_ptr<platform::PlatformTimer> FRefreshTimer;
    TiaInfoCaption FCaption;
    TabCanvasManagerBasis* FCanvasManager = nullptr;
    TabCanvasManagerProcess* FCanvasProcess = nullptr;
    TanOrvenixUserInterface* FUserInterface = nullptr;
    TnaDicomPackageBasis* FPackage = nullptr;
    TnaMemoryManager* FMemory = nullptr;
    const TvsLanguages* FLanguages;

    // ---- Tool adapters -------------------------------------------------
    // The adapters that take part in redraw, synchronize and reset, in list
    // order: navigator, matrix, magnifier, zoom, info, image processing,
    // window/level, measurement, MPR. The cine adapter is not listed.
    std::vector<TiaToolsInterface*> FTools;
    std::unique_ptr<TnaNavigatorInterface> FNavigatorTool;
    std::unique_ptr<TnaMatrixInterface> FMatrixTool;
    std::unique_ptr<TnaZoomInterface> FZoomTool;
    std::unique_ptr<TiaInfoInterface> FInfoTool;
    std::unique_ptr<TnaImageProcessingInterface> FImageProcessingTool;
    std::unique_ptr<TnaWindowLevelInterface> FWindowLevelTool;
    std::unique_ptr<TnaMagnifierInterface> FMagnifierTool;
    std::unique_ptr<TnaCinematorInterface> FCinematorTool;
    std::unique_ptr<TnaMeasurementInterface> FMeasurementTool;
    std::unique_ptr<TnaMPRInterface> FMPRTool;
    // ---- end of the tool adapters --------------------------------------

    std::vector<TiaShowPortBasis*> FAttached;
    std::int32_t FSlot;
    bool FNewPackage = false;
};
