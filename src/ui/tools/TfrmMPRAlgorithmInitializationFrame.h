#pragma once
// The slab settings of one reconstructed view: uniform or faded slab, mean
// or maximum, depth and first slice. Apply writes the controls into the
// view's record, Restore previous shows the record again, Defaults resets
// it; each fires OnChanged.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformKeyEdit.h"
#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformRadio.h"
#include "platform/gui/PlatformToolButton.h"
#include "platform/gui/PlatformUpDown.h"
#include "viewer/ui/UiEvent.h"

class TsgMPRSingleAlgorithmContainer;

class TfrmMPRAlgorithmInitializationFrame : public platform::PlatformPanel {
public:
    explicit TfrmMPRAlgorithmInitializationFrame(platform::PlatformControl* parent);
    ~TfrmMPRAlgorithmInitializationFrame() override;

    // The record shown and written (the view's own, not owned; null: none).
    void SetRecord(TsgMPRSingleAlgorithmContainer* record);
    TsgMPRSingleAlgorithmContainer* GetRecord() const { return FRecord; }
    std::string SetName(const std::string& text);

    void ApplySpeedButtonClick();
    void BackSpeedButtonClick();
    void SetDefaultSpeedButtonClick();
    // Enter applies, Escape restores (the radio buttons and both edits).
    void FKeyProcess(std::int32_t key);
    void FrameEnter() { DepthEdit->SetFocus(); }
    void MPRAlgorithmEnabledClick();

    UiEvent<> OnChanged;

    std::unique_ptr<platform::PlatformPanel> PanelSlab, PanelMode;
    std::unique_ptr<platform::PlatformRadioButton> UniformButton, TriangleButton, AverageButton, MaximalButton;
    std::unique_ptr<platform::PlatformLabel> LabelDepth, LabelStep, PanelNameLabel;
    std::unique_ptr<platform::PlatformKeyEdit> DepthEdit, StepEdit;
    std::unique_ptr<platform::PlatformUpDown> UpDown1, UpDown2;
    std::unique_ptr<platform::PlatformToolButton> ApplySpeedButton, BackSpeedButton, SetDefaultSpeedButton;
    std::unique_ptr<platform::PlatformCheckBox> MPRAlgorithmEnabled;

private:
    void ShowRecord();
    TsgMPRSingleAlgorithmContainer* FRecord = nullptr;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
