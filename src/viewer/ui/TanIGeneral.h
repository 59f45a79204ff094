#pragma once
// The general part of the user-interface contract: link, synchronize, MPR
// mode, localizer and About states, and the tool bar's general actions.

#include <cstdint>
#include <string>

#include "viewer/ui/UiEvent.h"

class TanIGeneral {
public:
    virtual void SetLinkDown(bool down) = 0;
    virtual void SetLinkEnabled(bool enabled) = 0;
    virtual void SetMPRMode(bool on) = 0;
    virtual void SetSynchronizeDown(bool down) = 0;
    virtual void SetSynchronizeEnabled(bool enabled) = 0;
    virtual void SetLocalizerEnabled(bool enabled) = 0;
    virtual void SetAboutVisible(bool visible) = 0;

    UiEvent<> OnSelectPatient;
    UiEvent<std::int32_t> OnLayout;
    UiEvent<bool> OnLink;
    UiEvent<bool> OnSynchronize;
    UiEvent<> OnReset;
    UiEvent<> OnSaveToClipboard;
    UiEvent<const std::string&> OnSaveToFile;
    UiEvent<> OnCloseViewer;
    UiEvent<> OnMinimize;
    UiEvent<> OnLocalizer;

protected:
    ~TanIGeneral() = default;
};
