#pragma once
// The window/level window: the width and level of the active image typed or
// shown, the preset menu and the reset to the image's default. It keeps no
// window/level state: the window-level manager pushes the values and fills
// the events.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformKeyEdit.h"
#include "ui/tools/TabPopupMenuPresetWL.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

class TfmWindowLevel : public TfmToolsBasis {
public:
    // `presetFolder`: where "PresetWL.ini" is read (empty: the current
    // folder's file, else the user's configuration folder's).
    explicit TfmWindowLevel(const std::string& presetFolder = std::string());
    ~TfmWindowLevel() override;

    void SetWindow(std::int32_t width) { edWindow->SetText(std::to_string(width)); }
    void SetLevel(std::int32_t level) { edLevel->SetText(std::to_string(level)); }
    // The tool bar's button; disabling closes the window when it shows.
    void SetEnabled(bool enabled);
    void SetPresets(const std::string& modality, std::int32_t count) { FPresets->ShowPresets(modality, count); }

    // The handlers of both edits (1 width, 2 level) and of the buttons.
    void edKeyUp(std::int32_t tag, std::int32_t key);
    void edExit(std::int32_t tag);
    void pnlPresetClick();

    TabPopupMenuPresetWL& Presets() { return *FPresets; }

    UiEvent<std::int32_t> OnWindow;
    UiEvent<std::int32_t> OnLevel;
    UiEvent<std::int32_t> OnPreset;
    UiEvent<> OnReset;

    std::unique_ptr<platform::PlatformPanel> pnlPreset;
    std::unique_ptr<platform::PlatformToolButton> sbPreset;
    std::unique_ptr<platform::PlatformLabel> lbWindow, lbLevel;
    std::unique_ptr<platform::PlatformKeyEdit> edWindow, edLevel;
    std::unique_ptr<platform::PlatformToolButton> tbResetWL;

private:
    void Apply(std::int32_t tag);
    std::unique_ptr<TabPopupMenuPresetWL> FPresets;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
