#pragma once
// The program's localizer: owns the localizer window and relays its user
// actions (go to an image, invert, another localizer image) as the
// interface's events.

#include <memory>

#include "viewer/localizer/TanOldLocolizerInterface.h"

class TfmLocalizer;
class TvsLanguages;

class TanOldLocolizerObject : public TanOldLocolizerInterface {
public:
    explicit TanOldLocolizerObject(const TvsLanguages* languages = nullptr);
    ~TanOldLocolizerObject();
    TanOldLocolizerObject(const TanOldLocolizerObject&) = delete;
    TanOldLocolizerObject& operator=(const TanOldLocolizerObject&) = delete;

    bool HasLocalizerImages() override;
    void SetPackage(TnaDicomPackageBasis* package, bool reload) override;
    void SetMemoryManager(TnaMemoryManager* memoryManager) override;
    void Show() override;
    void Close() override;
    bool IsShown() override;
    void ShowAgain() override;

    TfmLocalizer* GetWindow() const { return FWindow.get(); }

private:
    std::unique_ptr<TfmLocalizer> FWindow;
};
