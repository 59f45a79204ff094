#pragma once
// A localizer that shows nothing: it keeps the package it is given so that
// it can say whether that package has localizer images.

#include "viewer/localizer/TanOldLocolizerInterface.h"

class TnaIdleLocolizer : public TanOldLocolizerInterface {
public:
    virtual ~TnaIdleLocolizer() = default;
    bool HasLocalizerImages() override;
    void SetPackage(TnaDicomPackageBasis* package, bool) override { FPackage = package; }
    void SetMemoryManager(TnaMemoryManager*) override {}
    void Show() override {}
    void Close() override {}
    bool IsShown() override { return false; }
    void ShowAgain() override {}

private:
    TnaDicomPackageBasis* FPackage = nullptr;
};
