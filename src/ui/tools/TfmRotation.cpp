/*
 * Builds a strip of six tool buttons from one table and turns each click into an OnRotation event
 * carrying that button's numeric code. The code travels in the button's tag: the constructor
 * stores it there and the click handler reads it back when it fires. No image is touched here,
 * since the listener of OnRotation gets nothing but the code.
 */
#include "ui/tools/TfmRotation.h"

#include "display/canvas/TabFullScreenForm.h"
#include "ui/tools/ToolButtons.h"
#include "ui/viewer/UiTexts.h"

TfmRotation::TfmRotation()
{
    platform::SetControlName(*this, "fmRotation");
    PanelTop->SetBounds(0, 0, 148, 30);
    PanelTop->SetColor(kSilver);
    OnRotation.Clear();
    const std::string degree = "\xC2\xB0";
    struct Spec {
        std::unique_ptr<platform::PlatformToolButton>* button;
        const char* name;
        const char* caption;
        std::int32_t tag;
        std::string hint;
    };
    // The control named tbFlipVertical carries the horizontal flip and
    // tbFlipHorizontal the vertical one: the hint and the tag decide.
    const Spec specs[] = {
        {&tbRotate180, "tbRotate180", "180", 1, ui::Tr("Rotate_on_180") + degree},
        {&tbRotateLeft90, "tbRotateLeft90", "-90", 2, ui::Tr("Rotate_on_-90") + degree},
        {&tbRotateRight90, "tbRotateRight90", "+90", 3, ui::Tr("Rotate_on_90") + degree},
        {&tbFlipVertical, "tbFlipVertical", "<>", 5, ui::Tr("Flip_Horizontal")},
        {&tbFlipHorizontal, "tbFlipHorizontal", "^v", 4, ui::Tr("Flip_Vertical")},
        {&tbResetRotation, "tbResetRotation", "R", 6, ui::Tr("Reset_Rotations")},
    };
    // Buttons are 22 wide on a pitch of 24, so the sixth starts at 4 + 5 * 24 = 124 and ends at
    // 146, just inside the 148-wide panel. A further entry in the table needs a wider panel.
    std::int32_t x = 4;
    for (const Spec& s : specs) {
        auto b = MakeToolButton(PanelTop.get(), s.name, x, 4, 22, 22, s.caption);
        b->SetTag(s.tag);
        b->SetHint(s.hint);
        // The handler captures the raw pointer because b is moved into its member straight after.
        // The move hands over ownership but leaves the button where it is, so the pointer stays
        // good while the member holds it.
        platform::PlatformToolButton* raw = b.get();
        b->OnClick = [this, raw] { OnRotation(raw->GetTag()); };
        *s.button = std::move(b);
        x += 24;
    }
    SetExpandable(false);
    MoveByDisplayArea();
    FCentreOnFirstShow = false;  // opens where it is placed (or where it was saved)
    const std::string caption = ui::Tr("Rotation");
    SetTitle("  " + caption);
    SetCaption(caption);
    Relayout();
}

void TfmRotation::SetRotationEnabled(bool enabled)
{
    tbRotateLeft90->SetEnabled(enabled);
    tbRotateRight90->SetEnabled(enabled);
}
