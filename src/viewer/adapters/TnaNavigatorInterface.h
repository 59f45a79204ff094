#pragma once
// The stack-navigator adapter: binds the navigator window, the navigation
// keys, the localizer's image choice and the viewport's tile clicks and
// wheel steps to the series' navigation state, or to the link manager while
// the viewport takes part in linked navigation.

#include <cstdint>
#include <functional>

#include "viewer/adapters/TiaToolsInterface.h"

class TabCanvasManagerProcess;
class TanINavigator;
class TnaCinematorInterface;
class TnaLinkManager;
class TnaNavigatorManagerBasis;
class TnaShowDicomPackage;

class TnaNavigatorInterface : public TiaToolsInterface {
public:
    explicit TnaNavigatorInterface(TnaShowDicomPackage* owner);
    ~TnaNavigatorInterface() override;

    void Activate(bool on) override;
    // Keeps the viewport's canvas manager (an ordinary or MPR one) and
    // fills its tile-click and stack-step events.
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;

    void SetLinkManager(TnaLinkManager* linkManager) { FLinkManager = linkManager; }
    void SetLinked(bool linked) { FLinked = linked; }
    bool IsLinked() const { return FLinked; }
    void SetCinemator(TnaCinematorInterface* cinemator) { FCinemator = cinemator; }
    // Binds the series' navigation state (null unbinds it); its index and
    // page events are raised again as this adapter's.
    void SetNavigator(TnaNavigatorManagerBasis* navigator);
    TnaNavigatorManagerBasis* GetNavigator() const { return FNavigator; }
    TabCanvasManagerProcess* GetCanvasManagerProcess() const { return FCanvas; }
    bool IsActive() const { return FActive; }

    // Position, framed tile and, unless cine plays, the six button states.
    void PushState(bool playing);

    // The navigator window's and keys' handlers.
    void OnFirst();
    void OnPreviousPage();
    void OnStep(std::int32_t n);
    void OnNextPage();
    void OnLast();
    void OnGoTo(std::int32_t index);
    // The canvas handlers: tile i of the page, and wheel steps.
    void OnTileClick(std::int32_t i);
    void OnCanvasStep(std::int32_t n);

    std::function<void()> OnPageChanged;
    std::function<void()> OnIndexChanged;

private:
    void FireIndexChanged();
    void FirePageChanged();
    TanINavigator* Window() const;
    bool IsCinePlaying() const;
    void ClearEvents();
    void ForgetNavigatorEvents();

    TnaShowDicomPackage* FOwner;
    TnaNavigatorManagerBasis* FNavigator = nullptr;
    TabCanvasManagerProcess* FCanvas = nullptr;
    TnaLinkManager* FLinkManager = nullptr;
    bool FLinked = false;
    TnaCinematorInterface* FCinemator = nullptr;
    bool FActive = false;
};
