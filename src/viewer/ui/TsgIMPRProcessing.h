#pragma once
// The MPR settings window with its Top, Front and Side frames.

#include "viewer/ui/UiEvent.h"

class TsgMPRSingleAlgorithmContainer;

class TsgIMPRProcessing {
public:
    // The plane's settings record, shown by reference.
    virtual void ShowTopSettings(TsgMPRSingleAlgorithmContainer& settings) = 0;
    virtual void ShowFrontSettings(TsgMPRSingleAlgorithmContainer& settings) = 0;
    virtual void ShowSideSettings(TsgMPRSingleAlgorithmContainer& settings) = 0;

    UiEvent<> OnTopSettingsChanged;
    UiEvent<> OnFrontSettingsChanged;
    UiEvent<> OnSideSettingsChanged;

protected:
    ~TsgIMPRProcessing() = default;
};
