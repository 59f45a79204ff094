/*
 * Builds the series edit window around a TabEditFrame and ends its modal run with OK or Cancel.
 * Apply leaves the edited texts in the frame's container, where the caller reads them after
 * ShowModal returns and before the window is destroyed.
 */
#include "ui/query/dialogs/TfmEditSeries.h"

#include "ui/query/QueryControls.h"
#include "widgets/TabWidgetServices.h"

TfmEditSeries::TfmEditSeries(const std::string& folder)
{
    platform::SetControlName(*this, "EditSeries");
    SetCaption("Edit");
    SetStayOnTop(true);
    SetWidth(358);
    SetHeight(277);
    Image1 = std::make_unique<platform::PlatformPanel>(this);
    Image1->SetBounds(0, 0, 358, 277);
    Image1->SetColor(0x6A240A);
    Image1->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Raised, 1);
    pnlClose = std::make_unique<platform::PlatformPanel>(Image1.get());
    platform::SetControlName(*pnlClose, "pnlClose");
    pnlClose->SetBounds(20, 20, 320, 20);
    pnlClose->SetColor(TabCaptionDrag::kNavy);
    pnlClose->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    pnlClose->SetFontColor(0xFFFFFF);
    pnlClose->SetHint(TabWidgetServices::Translate("Close"));
    sbClose = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    sbClose->SetCaption("x");
    sbClose->SetBounds(302, 1, 17, 17);
    FFrame = std::make_unique<TabEditFrame>(Image1.get(), folder);
    // The caption bar ends at 40 and the frame starts at 41; with its height of 191 it ends at
    // 232, above the buttons at 252.
    FFrame->SetLeft(12);
    FFrame->SetTop(41);
    FApply = query::MakePressButton(Image1.get(), TabWidgetServices::Translate("Apply"), 15, 252);
    FCancel = query::MakePressButton(Image1.get(), TabWidgetServices::Translate("Cancel"), 75, 252);
    FLife.Bind(FApply->OnClick, [this](TdpProxyButtonPress*) { FbtApplyClick(); });
    FLife.Bind(FCancel->OnClick, [this](TdpProxyButtonPress*) { FbtCancelClick(); });
    FDrag = std::make_unique<TabCaptionDrag>(*this, *pnlClose);
    FDrag->Bind();
}

TfmEditSeries::~TfmEditSeries()
{
    FLife.End();
}

void TfmEditSeries::FbtApplyClick()
{
    // The order matters: the boxes settle on their trimmed texts, the container is filled from
    // them, and only then does the result end the dialog.
    FFrame->UpdateComboBox();
    FFrame->FillEditContainer();
    SetModalResult(platform::PlatformModalResult::Ok);
}
