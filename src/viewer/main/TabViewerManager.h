#pragma once
// The viewer manager: builds the viewer when the program starts, owns the
// program-wide objects of the viewer while it lives and carries every event
// between them (sources, package manager, load queue, show manager, main
// form and tool bar). Its handlers only order the calls to the others.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/TnaDicomPackage.h"
#include "viewer/main/TiaSourceDicomFileManager.h"
#include "viewer/ui/TanOrvenixUserInterfaseComponent.h"

class TabDicomPackageManager;
class TabQueueLoadFromFile;
class TabShowDicomPackageManager;
class TanOldLocolizerInterface;
class TiaHeaderRowsTarget;
class TiaMainForm;
class TnaMainMemoryManager;
class TvsLanguages;

// What the program hands the viewer manager: the makers of the objects of
// the layers above the viewer core, and the services it runs on.
struct TabViewerFactories {
    TanOrvenixUserInterfaseComponent::Factory userInterface;
    TiaSourceDicomFileManager::Factory sourceManager;
    // The localizer object (a do-nothing one when empty).
    std::function<std::shared_ptr<TanOldLocolizerInterface>()> localizer;
    // The timers of the viewer (the main loop's when empty).
    TnaTimerFactory timers;
    // One pass over the pending window events (the platform's when empty).
    std::function<void()> processMessages;
    // Where "QVNQRClient.ini" and "Hourglas.ani" lie. Empty: "Hourglas.ani"
    // in the current folder, "QVNQRClient.ini" where all settings files are
    // found (the current folder's, else the user's settings folder's).
    std::string folder;
    const TvsLanguages* languages = nullptr;
    // Tells the user that the load queue refused a file (its path and why):
    // the program's box. Empty: only the log says it.
    std::function<void(const std::string& path, const std::string& why)> refusalNotice;
};

class TabViewerManager {
public:
    static constexpr std::int32_t kHourGlassCursor = 14;
    static constexpr const char* kNoMemory = "There is not enough memory to show one image";

    TabViewerManager(TiaMainForm* mainForm, TabViewerFactories factories);
    ~TabViewerManager();
    TabViewerManager(const TabViewerManager&) = delete;
    TabViewerManager& operator=(const TabViewerManager&) = delete;

    // Builds and wires the viewer; the empty text (no step fails).
    std::string Start();

    void OnSelectPatient();
    void OnCloseViewer();
    std::string OnSendToView(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records,
                             std::int32_t pageViewport, bool mpr);
    void OnSendToLocalizer(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records,
                           std::int32_t pageViewport);
    void OnBeforeSendToView();
    // A send-to-view gave nothing; `superseded`: another send has begun
    // since it did, and nothing changes. Otherwise a series on screen (shown
    // before the send began or since) stays as it was, with its windows (the
    // localizer window back when the send's beginning closed it), the main
    // form behind the viewer and the patient list where the user left it;
    // only with no series on screen do the main form and the list come to
    // the front, with no window of the viewer over them.
    void OnSendToViewGivenUp(bool superseded);
    void OnReadPixels(const std::string& path, std::uint64_t offset, std::uint64_t count, TiaShowPortBasis* requester,
                      TnaPixelsBuffer* destination, TabSeriesContainerNode* series);
    void OnReadLUT(const std::string& path, std::int32_t offset, std::int32_t count,
                   TnaAvailableDicomObjectBasis* requester, std::uint8_t* destination, TabSeriesContainerNode* series);
    void OnReadHeader(const std::string& path, TiaHeaderRowsTarget* requester, TabSeriesContainerNode* series);
    void OnPackageReady(TnaDicomPackageBasis* package);
    void OnPackageReplaced(TnaDicomPackageBasis* package);
    void OnQueueBusy(bool idle);
    void OnLocalizerChanged();
    void OnLayoutChanged(std::int32_t layoutType, const std::string& localizerSlots);
    void OnCineStarted();
    void OnViewportClosed(TnaDicomPackageBasis* package);
    void OnAllViewportsClosed();

    // The layout type in decimal followed by the localizer-slot text.
    std::string GetViewerSlotState() const;
    std::int32_t GetTargetSlot() const { return FTargetSlot; }
    bool IsClosing() const { return FClosing; }
    TiaSourceDicomFileManager* GetSourceManager() const { return FSourceManager.get(); }
    TabQueueLoadFromFile* GetLoadQueue() const { return FQueue.get(); }
    TanOrvenixUserInterface* GetUserInterface() const;

private:
    // "There is not enough memory to show one image", then the process ends
    // with code 1.
    void OutOfMemory();
    void ArrowCursor();

    TiaMainForm* FMainForm;
    TabViewerFactories FFactories;
    std::unique_ptr<TiaSourceDicomFileManager> FSourceManager;
    bool FClosing = false;
    std::int32_t FTargetSlot = 1;

    std::unique_ptr<TanOrvenixUserInterfaseComponent> FUserInterfaceComponent;
    std::unique_ptr<TnaMainMemoryManager> FMemory;
    std::unique_ptr<TabDicomPackageManager> FPackages;
    std::unique_ptr<TabQueueLoadFromFile> FQueue;
    std::shared_ptr<TanOldLocolizerInterface> FLocolizer;
    std::unique_ptr<TabShowDicomPackageManager> FShowManager;
    bool FOutOfMemory = false;
    // A series was shown since the last send began.
    bool FShownSinceSendBegan = false;
    // The localizer window was on screen when a send began and closed it;
    // kept until a series is shown, the last viewport closes or a View
    // gives nothing.
    bool FLocalizerClosedBySend = false;
    // The viewports were linked when a send began and unlinked them: the
    // screen's change count then. Kept as the localizer window's mark.
    std::optional<std::uint64_t> FUnlinkedBySend;
};

// The program-wide objects of the viewer, set by Start and cleared by the
// destructor.
extern TabViewerManager* ViewerManager;
extern TanOrvenixUserInterfaseComponent* UserInterfaseComponent;
extern TnaMainMemoryManager* MainMemoryManager;
extern TabDicomPackageManager* DicomPackageManager;
extern TabShowDicomPackageManager* ShowDicomPackageManager;
