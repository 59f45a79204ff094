#pragma once
// The MPR settings window: three slab-settings frames, one per reconstructed
// view, of which the Top one is shown; what is applied there is copied to
// the Front and Side records too.

#include <memory>

#include "platform/Lifetime.h"
#include "ui/tools/TfrmMPRAlgorithmInitializationFrame.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

class TfmMPRAlgorithmForm : public TfmToolsBasis {
public:
    static constexpr std::int32_t kWidth = 140;

    TfmMPRAlgorithmForm();
    ~TfmMPRAlgorithmForm() override;

    void ShowTopSettings(TsgMPRSingleAlgorithmContainer& record) { TopMPRAlgorithmInitializationFrame->SetRecord(&record); }
    void ShowFrontSettings(TsgMPRSingleAlgorithmContainer& record) { FrontMPRAlgorithmInitializationFrame->SetRecord(&record); }
    void ShowSideSettings(TsgMPRSingleAlgorithmContainer& record) { SideMPRAlgorithmInitializationFrame->SetRecord(&record); }
    // The records belong to the views: forgotten before the views go.
    void ForgetRecords();

    void FormShow() override;

    UiEvent<> OnTopChanged;
    UiEvent<> OnFrontChanged;
    UiEvent<> OnSideChanged;

    std::unique_ptr<TfrmMPRAlgorithmInitializationFrame> TopMPRAlgorithmInitializationFrame;
    std::unique_ptr<TfrmMPRAlgorithmInitializationFrame> SideMPRAlgorithmInitializationFrame;
    std::unique_ptr<TfrmMPRAlgorithmInitializationFrame> FrontMPRAlgorithmInitializationFrame;

private:
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
