#pragma once
// The user interface of the viewer: creates the thirteen viewer windows and
// the twelve interfaces, binds them, shows and hides the viewer, maps the
// viewer's keys to interface events, hands mouse modes to the viewports and
// keeps the floating tool windows' places between runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformForm.h"
#include "ui/viewer/TanToolWindowPositions.h"
#include "viewer/ui/TanOrvenixUserInterface.h"
#include "viewer/ui/TanOrvenixUserInterfaseComponent.h"

class TanGeneralManager;
class TanCanvasManager;
class TanMatrixManager;
class TanStackNavigatorManager;
class TanImageProcessingManager;
class TanMeasurementManager;
class TanWindowLevelManager;
class TanMagnifierManager;
class TanLocalizerManager;
class TanCinematorManager;
class TanInfoManager;
class TsgMPRProcessingManager;

class TanOrvenixUserInterfaceManager : public TanOrvenixUserInterface {
public:
    // `positionsPath`: the positions file (empty: the configuration folder's).
    explicit TanOrvenixUserInterfaceManager(platform::PlatformControl* owner, std::string positionsPath = std::string());
    ~TanOrvenixUserInterfaceManager();
    TanOrvenixUserInterfaceManager(const TanOrvenixUserInterfaceManager&) = delete;
    TanOrvenixUserInterfaceManager& operator=(const TanOrvenixUserInterfaceManager&) = delete;

    TanIGeneral* GetGeneral() override;
    TanICanvas* GetCanvas() override;
    TanIMatrix* GetMatrix() override;
    TanINavigator* GetStackNavigator() override;
    TanIImageProcessing* GetImageProcessing() override;
    TanIMeasurement* GetMeasurement() override;
    TanIWindowLevel* GetWindowLevel() override;
    TanIMagnifier* GetMagnifier() override;
    TanILocalizer* GetLocalizer() override;
    TanICinemator* GetCinemator() override;
    TanIInfo* GetInfo() override;
    TsgIMPRProcessing* GetMPRProcessing() override;
    void Create() override;
    void Show() override;
    void Hide() override;

    void KeyDown(std::int32_t key, platform::PlatformKeyState state);
    void MouseMode(std::int32_t mode);
    // The tool bar's Close: the places are saved, then the program ends.
    void CloseProgram();
    bool SavePositions();
    std::vector<TanToolWindowPositions::Entry> PositionEntries() const;

private:
    void ClearWindowEvents();
    std::unique_ptr<TanGeneralManager> FGeneral;
    std::unique_ptr<TanCanvasManager> FCanvas;
    std::unique_ptr<TanMatrixManager> FMatrix;
    std::unique_ptr<TanStackNavigatorManager> FStackNavigator;
    std::unique_ptr<TanImageProcessingManager> FImageProcessing;
    std::unique_ptr<TanMeasurementManager> FMeasurement;
    std::unique_ptr<TanWindowLevelManager> FWindowLevel;
    std::unique_ptr<TanMagnifierManager> FMagnifier;
    std::unique_ptr<TanLocalizerManager> FLocalizer;
    std::unique_ptr<TanCinematorManager> FCinemator;
    std::unique_ptr<TanInfoManager> FInfo;
    std::unique_ptr<TsgMPRProcessingManager> FMPRProcessing;
    platform::PlatformControl* FOwner;
    std::string FPositionsPath;
    bool FCreated = false;
};

// The holder the viewer core keeps: destroying it destroys the manager.
class TanOrvenixUserInterfaseHolder : public TanOrvenixUserInterfaseComponent {
public:
    explicit TanOrvenixUserInterfaseHolder(platform::PlatformControl* owner, std::string positionsPath = std::string())
        : FManager(std::make_unique<TanOrvenixUserInterfaceManager>(owner, std::move(positionsPath)))
    {
    }
    ~TanOrvenixUserInterfaseHolder() override { FManager.reset(); }
    TanOrvenixUserInterface* GetUserInterface() override { return FManager.get(); }
    TanOrvenixUserInterfaceManager* GetManager() { return FManager.get(); }

    // The factory the program hands to the viewer core.
    static TanOrvenixUserInterfaseComponent::Factory MakeFactory();

private:
    std::unique_ptr<TanOrvenixUserInterfaceManager> FManager;
};
