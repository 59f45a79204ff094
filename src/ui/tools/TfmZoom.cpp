/*
 * Turns a typed or menu-chosen percentage into a zoom factor and reports it, along with the state
 * of two toggles. Enter in the edit and the menu items both end in ApplyPercent, which converts,
 * clamps and fires OnZoom; the reset button fires OnZoom directly. The toggles' down states are
 * the only store of the fixed-zoom mode here: SetFixedZoom writes them and GetFixedZoom reads them
 * back as two bits.
 */
#include "ui/tools/TfmZoom.h"

#include <cmath>

#include "display/canvas/TabFullScreenForm.h"
#include "ui/tools/ToolButtons.h"
#include "ui/viewer/UiTexts.h"

TfmZoom::TfmZoom()
{
    platform::SetControlName(*this, "fmZoom");
    PanelTop->SetBounds(0, 0, 170, 30);
    PanelTop->SetColor(kSilver);
    edZoom = std::make_unique<platform::PlatformKeyEdit>(PanelTop.get());
    platform::SetControlName(*edZoom, "edZoom");
    edZoom->SetFont("Arial", 9, false);
    edZoom->SetBounds(4, 4, 44, 22);
    edZoom->SetText("100");
    Label1 = std::make_unique<platform::PlatformLabel>(PanelTop.get());
    Label1->SetFont("Arial", 8, true);
    Label1->SetText("%");
    Label1->SetLeft(50);
    Label1->SetTop(8);
    auto button = [this](const char* name, std::int32_t x, const char* caption) {
        return MakeToolButton(PanelTop.get(), name, x, 4, 22, 22, caption);
    };
    sbZoom = button("sbZoom", 64, "v");
    tbZoomInFixed = button("tbZoomInFixed", 90, "[+]");
    // Mode 3 needs both toggles down together, so each one gets a group of its own.
    tbZoomInFixed->SetGroup(1);
    tbZoomOutFixed = button("tbZoomOutFixed", 114, "[-]");
    tbZoomOutFixed->SetGroup(2);
    tbResetZoom = button("tbResetZoom", 142, "1:1");
    ppmZoom = std::make_unique<platform::PlatformMenu>();
    // Each handler captures its own percent by value. For 50 the item is named "N501", captioned
    // "50 %" and applies a factor of 0.5.
    for (std::int32_t percent : {10, 25, 50, 75, 100, 150, 200, 300, 400}) {
        platform::PlatformMenuItem* item = ppmZoom->AddItem("N" + std::to_string(percent) + "1");
        item->SetCaption(std::to_string(percent) + " %");
        item->OnClick = [this, percent] { ApplyPercent(percent); };
    }

    // Set-up.
    SetExpandable(false);
    FActivationMode = 8;
    OnZoom.Clear();
    OnFixedZoom.Clear();
    MoveByDisplayArea();
    FCentreOnFirstShow = false;  // opens where it is placed (or where it was saved)
    const std::string caption = ui::Tr("Zoom");
    SetTitle("  " + caption);
    SetCaption(caption);
    edZoom->SetHint(ui::Tr("Current_zoom"));
    sbZoom->SetHint(ui::Tr("Zoom_List_Menu"));
    tbZoomInFixed->SetHint(ui::Tr("Fixed_Zoom"));
    tbZoomOutFixed->SetHint(ui::Tr("Fixed_Zoom"));
    tbResetZoom->SetHint(ui::Tr("Restore_Zoom_by_Default"));
    Relayout();

    edZoom->OnKeyFilter = platform::DigitsOnly;
    FLife.Bind(edZoom->OnKeyUp, [this](std::int32_t key) { edZoomKeyUp(key); });
    sbZoom->OnClick = [this] { sbZoomClick(); };
    tbResetZoom->OnClick = [this] { OnZoom(1.0f); };
    // Both toggles send the combined mode of the pair, so the listener need not know which one was
    // clicked.
    tbZoomInFixed->OnClick = [this] { OnFixedZoom(GetFixedZoom()); };
    tbZoomOutFixed->OnClick = [this] { OnFixedZoom(GetFixedZoom()); };
}

TfmZoom::~TfmZoom() { FLife.End(); }

void TfmZoom::SetZoom(float factor)
{
    // The fraction is cut off, not rounded: a factor of 1.259 shows 125. Factors that are
    // infinite, not a number or beyond the 2e9 bound show "0", which also keeps the cast to an
    // integer defined.
    const double shown = std::trunc(double(factor) * 100.0);
    edZoom->SetText(std::isfinite(shown) && std::fabs(shown) < 2e9 ? std::to_string(std::int64_t(shown)) : "0");
}

void TfmZoom::SetFixedZoom(std::int32_t mode)
{
    if (mode < 0 || mode > 3) return;
    tbZoomInFixed->SetDown((mode & 1) != 0);
    tbZoomOutFixed->SetDown((mode & 2) != 0);
}

std::int32_t TfmZoom::GetFixedZoom() const
{
    return (tbZoomInFixed->IsDown() ? 1 : 0) | (tbZoomOutFixed->IsDown() ? 2 : 0);
}

void TfmZoom::ApplyPercent(double percent)
{
    // The nearest 32-bit factor, so that 10 % gives exactly the minimum.
    float factor = float(percent / 100.0);
    // The test is negated because every ordered comparison with NaN is false; a plain "less than
    // minimum" would let NaN through to OnZoom. In numbers, 5 % becomes 0.05 and is raised to 0.1,
    // and 5000 % becomes 50 and is cut to 10.
    if (!(factor >= kMinimum)) factor = kMinimum;  // also not a number
    if (factor > kMaximum) factor = kMaximum;
    OnZoom(factor);
}

void TfmZoom::edZoomKeyUp(std::int32_t key)
{
    if (key != 13) return;
    std::string text = edZoom->GetText();
    const auto first = text.find_first_not_of(' ');
    // A blank text has to be caught before substr, which throws when its start is npos. It then
    // becomes "0" and ends up as the minimum zoom.
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.empty()) text = "0";
    // Digits only reach the edit; a number too long for an integer is above
    // the maximum.
    bool digits = true;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
        // NaN sends unreadable text through the same clamp, so it fires the minimum factor.
        ApplyPercent(std::nan(""));
        return;
    }
    // Nine digits make at most 999999999, which fits even a 32-bit long, so stol cannot throw
    // here. Longer text skips the conversion, and 1e12 is clamped to the maximum.
    ApplyPercent(text.size() > 9 ? 1e12 : double(std::stol(text)));
}

void TfmZoom::sbZoomClick() { ppmZoom->Popup(Left(), Top() + Height()); }
