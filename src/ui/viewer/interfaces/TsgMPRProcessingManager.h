#pragma once
// The MPR settings window's three frames (not part of the bare tool window
// yet).

#include "viewer/ui/TsgIMPRProcessing.h"

class TsgMPRProcessingManager : public TsgIMPRProcessing {
public:
    void ShowTopSettings(TsgMPRSingleAlgorithmContainer&) override {}
    void ShowFrontSettings(TsgMPRSingleAlgorithmContainer&) override {}
    void ShowSideSettings(TsgMPRSingleAlgorithmContainer&) override {}
    void Bind() {}
};
