#pragma once
// The magnifier window: the lens's factor (1 to 3 by the arrows), its size
// and its automatic contrast. The factor shown is kept; the magnifier
// manager pushes the other values and fills the events.

#include <cstdint>
#include <memory>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformRadio.h"
#include "platform/gui/PlatformUpDown.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

class TfmMagnifier : public TfmToolsBasis {
public:
    TfmMagnifier();
    ~TfmMagnifier() override;

    // Shown as given; no event fires.
    void SetFactor(std::int32_t factor);
    std::int32_t GetFactor() const { return FFactor; }
    // Item 0 below 150, item 2 from 200, item 1 between; a changed choice
    // fires OnSize as the user's click does.
    void SetSize(std::int32_t pixels);
    // A changed tick fires OnOptimization as the user's click does.
    void SetOptimization(bool on);

    void dbMagnifierUpClick();
    void dbMagnifierDownClick();
    void rgSizeClick();
    void FormShow() override;
    // Its bottom row is shown at every opening.
    bool OpensExpanded() const override { return true; }

    UiEvent<std::int32_t> OnFactor;
    UiEvent<std::int32_t> OnSize;
    UiEvent<bool> OnOptimization;

    std::unique_ptr<platform::PlatformLabel> lbMagnifier, Label1;
    std::unique_ptr<platform::PlatformSpinButton> dbMagnifier;
    std::unique_ptr<platform::PlatformCheckBox> chbOptimization;
    std::unique_ptr<platform::PlatformRadioGroup> rgSize;

private:
    std::int32_t FFactor = 0;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
