/*
 * Puts a filter frame into the tool window provided by TfmToolsBasis and keeps its own colours on
 * it. The base's title-bar and activation handlers run first and ApplyColours follows, so that
 * this window's colours are the ones that remain. Enter and the Apply button both pass the frame's
 * filters to OnApplyFilters.
 */
#include "ui/query/filters/TTelmoraFiltersForm.h"

#include "platform/gui/PlatformScreens.h"
#include "widgets/TabWidgetServices.h"

namespace {
// Red goes in the low byte: Rgb(121, 172, 243) is 0xF3AC79. Each part must be 0 to 255, or it
// spills into the next.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }
}  // namespace

TTelmoraFiltersForm::TTelmoraFiltersForm()
{
    platform::SetControlName(*this, "TelmoraFiltersForm");
    SetExpandable(false);
    // Opens centred in the display area, as the program's other windows are
    // placed from it, not on the primary monitor.
    FCentreInDisplayArea = true;
    sbMaximize->SetVisible(false);
    sbMinimize->SetVisible(false);
    PanelTop->SetBounds(4, 23, 344, 385);
    Shape1 = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*Shape1, "Shape1");
    Shape1->SetBounds(0, 0, 344, 385);
    Shape1->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FFrame = std::make_unique<TabTelmoraFilterFrame>(Shape1.get());
    // Leaves a margin of 4 on each side: 4 + 336 + 4 is 344, and 4 + 377 + 4 is 385.
    FFrame->SetBounds(4, 4, 336, 377);
    FFrame->Clear();
    FLife.Bind(FFrame->OnKeyPress, [this](std::int32_t c) {
        if (c == 13) Apply();
    });
    FLife.Bind(FFrame->btApply->OnClick, [this] { Apply(); });
    FLife.Bind(FFrame->btClear->OnClick, [this] { ClearFilters(); });

    // Chosen once, at construction; below 24 bits plain grey, black and white are used.
    if (platform::PlatformScreens::ActiveDepth() >= 24) {
        FHeaderColour = Rgb(121, 172, 243);
        FCaptionBarColour = Rgb(21, 39, 64);
        FCaptionTextColour = Rgb(202, 221, 251);
    } else {
        FHeaderColour = Rgb(128, 128, 128);
        FCaptionBarColour = Rgb(0, 0, 0);
        FCaptionTextColour = Rgb(255, 255, 255);
    }
    SetTitle("   " + TabWidgetServices::Translate("Filter_Settings"));
    Relayout();

    // The base's title-bar handlers, then this window's colours again.
    auto down = pnlClose->OnMouseDown;
    // The base handlers are copied before they are replaced; a wrapper that called pnlClose's
    // handler by name would call itself without end.
    auto move = pnlClose->OnMouseMove;
    auto up = pnlClose->OnMouseUp;
    pnlClose->OnMouseDown = [this, down](platform::PlatformButton b, std::int32_t x, std::int32_t y) {
        down(b, x, y);
        ApplyColours();
    };
    pnlClose->OnMouseMove = [this, move](std::int32_t x, std::int32_t y) {
        move(x, y);
        ApplyColours();
    };
    pnlClose->OnMouseUp = [this, up](platform::PlatformButton b, std::int32_t x, std::int32_t y) {
        up(b, x, y);
        ApplyColours();
    };
    // Taken after the wrapping, so pressing on the caption text behaves like pressing on the bar
    // and restores the colours too.
    lbCaption->OnMouseDown = pnlClose->OnMouseDown;
    lbCaption->OnMouseMove = pnlClose->OnMouseMove;
    lbCaption->OnMouseUp = pnlClose->OnMouseUp;
    ApplyColours();
}

TTelmoraFiltersForm::~TTelmoraFiltersForm()
{
    // Unbinds the frame's events while the frame and its buttons still exist.
    FLife.End();
    OnApplyFilters = nullptr;
}

// Needs Shape1, the frame and the three colours in place, so the constructor calls it last.
void TTelmoraFiltersForm::ApplyColours()
{
    pnlClose->SetColor(FCaptionBarColour);
    lbCaption->SetFontColor(FCaptionTextColour);
    for (platform::PlatformLabel* l : {FFrame->Label1.get(), FFrame->Label2.get(), FFrame->Label3.get()})
        l->SetFontColor(FHeaderColour);
    Shape1->SetColor(FCaptionBarColour);
}

void TTelmoraFiltersForm::Apply()
{
    if (!OnApplyFilters) return;
    auto handler = OnApplyFilters;
    handler(FFrame->GetFilters());
}

void TTelmoraFiltersForm::FormActivate()
{
    // The base goes first here as well; the other way round, its changes would come after this
    // window's colours.
    TfmToolsBasis::FormActivate();
    ApplyColours();
}

void TTelmoraFiltersForm::FormDeactivate()
{
    TfmToolsBasis::FormDeactivate();
    ApplyColours();
}
