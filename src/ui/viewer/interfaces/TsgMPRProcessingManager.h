/*
 * Declares the link between the MPR processing interface and the settings window; Bind must run
 * before changes are reported.
 */
#pragma once
// The MPR settings window's three frames.

#include "viewer/ui/TsgIMPRProcessing.h"

class TsgMPRProcessingManager : public TsgIMPRProcessing {
public:
    void ShowTopSettings(TsgMPRSingleAlgorithmContainer& settings) override;
    void ShowFrontSettings(TsgMPRSingleAlgorithmContainer& settings) override;
    void ShowSideSettings(TsgMPRSingleAlgorithmContainer& settings) override;
    void Bind();
};
