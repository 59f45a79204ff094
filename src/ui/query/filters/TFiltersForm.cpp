/*
 * Builds the filter window and passes the frame's filters to whoever has set OnApplyFilters. The
 * Apply button and Enter in the frame both lead to FbtApplyClick, which does not close the window
 * itself; Clear resets the frame without applying anything.
 */
#include "ui/query/filters/TFiltersForm.h"

#include "ui/query/QueryControls.h"


TFiltersForm::TFiltersForm()
{
    platform::SetControlName(*this, "FiltersForm");
    SetStayOnTop(true);
    SetWidth(360);
    SetHeight(372);
    Image1 = std::make_unique<platform::PlatformPanel>(this);
    Image1->SetBounds(0, 0, 360, 372);
    Image1->SetColor(0x6A240A);
    pnlClose = std::make_unique<platform::PlatformPanel>(Image1.get());
    platform::SetControlName(*pnlClose, "pnlClose");
    pnlClose->SetBounds(20, 0, 320, 20);
    pnlClose->SetColor(TabCaptionDrag::kNavy);
    pnlClose->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    pnlClose->SetFontColor(0xFFFFFF);
    pnlClose->SetCaption("Filter Settings");
    sbClose = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    platform::SetControlName(*sbClose, "sbClose");
    sbClose->SetCaption("x");
    sbClose->SetHint("Close");
    sbClose->SetBounds(302, 1, 17, 17);
    FFrame = std::make_unique<TabFilterFrame>(Image1.get());
    // The frame fills 21 to 339, between the caption bar that ends at 20 and the buttons at 342.
    FFrame->SetBounds(12, 21, 340, 318);
    FApply = query::MakePressButton(Image1.get(), "Apply", 10, 342);
    FClear = query::MakePressButton(Image1.get(), "Clear", 70, 342);
    FLife.Bind(FApply->OnClick, [this](TdpProxyButtonPress*) { FbtApplyClick(); });
    FLife.Bind(FClear->OnClick, [this](TdpProxyButtonPress*) { FbtClearClick(); });
    FLife.Bind(FFrame->OnKeyPress, [this](std::int32_t c) { FOnKeyPressFIlterFrame(c); });
    FDrag = std::make_unique<TabCaptionDrag>(*this, *pnlClose);
    FDrag->Bind();
    sbClose->OnClick = [this] { Close(); };
    // The frame starts cleared.
    FFrame->Clear();
}

TFiltersForm::~TFiltersForm()
{
    // The events are unbound before the members are destroyed, so none of them calls into a
    // half-destroyed window.
    FLife.End();
    OnApplyFilters = nullptr;
}

void TFiltersForm::FbtApplyClick()
{
    if (!OnApplyFilters) return;
    // The copy keeps the function alive if the handler replaces OnApplyFilters while it runs.
    auto handler = OnApplyFilters;
    handler(FFrame->GetFilters());
}

void TFiltersForm::FOnKeyPressFIlterFrame(std::int32_t character)
{
    // 13 is Enter; other keys are ignored here.
    if (character == 13) FbtApplyClick();
}

void TFiltersForm::FSetInterfaceEnable(bool enabled)
{
    // The close button is not switched, so the window can still be closed while the rest is
    // disabled.
    FFrame->FSetInterfaceEnable(enabled);
    FApply->SetEnabled(enabled);
    FClear->SetEnabled(enabled);
    FInterfaceEnabled = enabled;
}
