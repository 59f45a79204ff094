/*
 * Lets the user type a window width and level, pick a preset or ask for a reset, and reports each
 * as an event. Typed text goes from Enter or loss of focus through Apply, which parses it and
 * fires OnWindow or OnLevel; a preset from the popup menu fires both. Values come back through
 * SetWindow and SetLevel, which do no more than set the edits' text. The constructor builds the
 * controls before it binds handlers to them, and the destructor ends those bindings before the
 * controls go.
 */
#include "ui/tools/TfmWindowLevel.h"

#include <charconv>

#include "display/canvas/TabFullScreenForm.h"
#include "ui/tools/ToolButtons.h"
#include "ui/viewer/UiTexts.h"

TfmWindowLevel::TfmWindowLevel(const std::string& presetFolder)
{
    platform::SetControlName(*this, "fmWindowLevel");
    PanelTop->SetBounds(0, 0, 226, 30);
    PanelTop->SetColor(kSilver);
    pnlPreset = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*pnlPreset, "pnlPreset");
    pnlPreset->SetBounds(4, 4, 46, 22);
    pnlPreset->SetColor(kSilver);
    pnlPreset->SetFontColor(0x000000);
    sbPreset = MakeToolButton(PanelTop.get(), "sbPreset", 50, 4, 14, 22, "v");
    lbWindow = std::make_unique<platform::PlatformLabel>(PanelTop.get());
    lbWindow->SetFont("Arial", 8, true);
    lbWindow->SetLeft(70);
    lbWindow->SetTop(8);
    edWindow = std::make_unique<platform::PlatformKeyEdit>(PanelTop.get());
    platform::SetControlName(*edWindow, "edWindow");
    edWindow->SetBounds(82, 4, 50, 22);
    lbLevel = std::make_unique<platform::PlatformLabel>(PanelTop.get());
    lbLevel->SetFont("Arial", 8, true);
    lbLevel->SetLeft(136);
    lbLevel->SetTop(8);
    edLevel = std::make_unique<platform::PlatformKeyEdit>(PanelTop.get());
    platform::SetControlName(*edLevel, "edLevel");
    edLevel->SetBounds(146, 4, 50, 22);
    tbResetWL = MakeToolButton(PanelTop.get(), "tbResetWL", 200, 4, 22, 22, "R");

    // Set-up.
    SetExpandable(false);
    FActivationMode = 7;
    OnWindow.Clear();
    OnLevel.Clear();
    OnPreset.Clear();
    OnReset.Clear();
    FPresets = std::make_unique<TabPopupMenuPresetWL>(presetFolder);
    // One preset choice leaves as two events, width first, so a listener handles the new width
    // before it has heard of the new level.
    FPresets->OnApply = [this](std::int32_t w, std::int32_t l) {
        OnWindow(w);
        OnLevel(l);
    };
    FPresets->OnPreset = [this](std::int32_t i) { OnPreset(i); };
    FPresets->OnReset = [this] { OnReset(); };
    FPresets->LoadPresets();  // a missing or empty file leaves the menu without modalities
    MoveByDisplayArea();
    FCentreOnFirstShow = false;  // opens where it is placed (or where it was saved)
    const std::string caption = ui::Tr("WindowLevel");
    SetTitle("  " + caption);
    SetCaption(caption);
    pnlPreset->SetCaption(ui::Tr("Preset"));
    pnlPreset->SetHint(ui::Tr("Preset"));
    sbPreset->SetHint(ui::Tr("Preset_List_Menu"));
    lbWindow->SetText(ui::Tr("W"));
    edWindow->SetHint(ui::Tr("Window_Width"));
    lbLevel->SetText(ui::Tr("L"));
    edLevel->SetHint(ui::Tr("Window_Level"));
    tbResetWL->SetHint(ui::Tr("Restore_Default_Preset"));
    Relayout();

    // Both edits share their handlers and differ only by tag. The tag is captured by value because
    // the loop variable is gone by the time a key arrives.
    for (platform::PlatformKeyEdit* ed : {edWindow.get(), edLevel.get()}) {
        const std::int32_t tag = ed == edWindow.get() ? 1 : 2;
        ed->OnKeyFilter = platform::DigitsOnly;
        FLife.Bind(ed->OnKeyUp, [this, tag](std::int32_t key) { edKeyUp(tag, key); });
        FLife.Bind(ed->OnExit, [this, tag] { edExit(tag); });
    }
    tbResetWL->OnClick = [this] { OnReset(); };
    pnlPreset->OnMouseDown = [this](platform::PlatformButton b, std::int32_t, std::int32_t) {
        if (b == platform::PlatformButton::Left) pnlPresetClick();
    };
    sbPreset->OnClick = [this] { pnlPresetClick(); };
}

TfmWindowLevel::~TfmWindowLevel()
{
    // Has to run before the members are destroyed: the edits' handlers capture this, and a key or
    // focus event during teardown could otherwise call Apply on a window that is coming apart.
    FLife.End();
}

void TfmWindowLevel::SetEnabled(bool enabled)
{
    // The bound button can be null; the window is then still closed when disabled.
    if (platform::PlatformToolButton* button = GetBoundButton()) button->SetEnabled(enabled);
    if (!enabled && IsVisible()) Close();
}

void TfmWindowLevel::Apply(std::int32_t tag)
{
    const std::string text = (tag == 1 ? edWindow : edLevel)->GetText();
    std::int32_t value = 0;
    // The parse must succeed and also consume the whole text: "40" fires 40, while "40a" stops
    // after the 0 and is dropped. A number too large for 32 bits is reported through ec and
    // dropped as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Not a whole 32-bit integer: nothing fires.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return;
    if (tag == 1) OnWindow(value);
    else OnLevel(value);
}

void TfmWindowLevel::edKeyUp(std::int32_t tag, std::int32_t key)
{
    if (key == 13) Apply(tag);
}

// Nothing is compared with the earlier value, so leaving an edit after Enter fires again with
// whatever text it then holds.
void TfmWindowLevel::edExit(std::int32_t tag) { Apply(tag); }

void TfmWindowLevel::pnlPresetClick() { FPresets->Popup(Left(), Top() + Height()); }
