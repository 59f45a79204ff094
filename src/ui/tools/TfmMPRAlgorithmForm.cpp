/*
 * Wires three settings frames on one panel to the window's own change events. The Show calls hand
 * each frame a pointer to a record it does not own, and a change then travels from frame to window
 * event. A change in the Top frame takes a longer way: its record is copied over the other two
 * before OnTopChanged fires, so a listener already finds them alike.
 */
#include "ui/tools/TfmMPRAlgorithmForm.h"

#include "display/mpr/TsgMPRSingleAlgorithmContainer.h"
#include "ui/viewer/UiTexts.h"

TfmMPRAlgorithmForm::TfmMPRAlgorithmForm()
{
    platform::SetControlName(*this, "fmMPRAlgorithmForm");
    PanelTop->SetBounds(0, 0, kWidth, 150);
    PanelTop->SetColor(kSilver);
    TopMPRAlgorithmInitializationFrame = std::make_unique<TfrmMPRAlgorithmInitializationFrame>(PanelTop.get());
    platform::SetControlName(*TopMPRAlgorithmInitializationFrame, "TopMPRAlgorithmInitializationFrame");
    SideMPRAlgorithmInitializationFrame = std::make_unique<TfrmMPRAlgorithmInitializationFrame>(PanelTop.get());
    platform::SetControlName(*SideMPRAlgorithmInitializationFrame, "SideMPRAlgorithmInitializationFrame");
    SideMPRAlgorithmInitializationFrame->SetVisible(false);
    FrontMPRAlgorithmInitializationFrame = std::make_unique<TfrmMPRAlgorithmInitializationFrame>(PanelTop.get());
    platform::SetControlName(*FrontMPRAlgorithmInitializationFrame, "FrontMPRAlgorithmInitializationFrame");
    FrontMPRAlgorithmInitializationFrame->SetVisible(false);

    // Set-up.
    OnTopChanged.Clear();
    OnFrontChanged.Clear();
    OnSideChanged.Clear();
    FCentreOnFirstShow = false;
    MoveByDisplayArea();  // the designed place, from the display area's corner
    FrontMPRAlgorithmInitializationFrame->SetName(ui::Tr("Front") + " ");
    SideMPRAlgorithmInitializationFrame->SetName(ui::Tr("Side") + " ");
    TopMPRAlgorithmInitializationFrame->SetName(" ");
    // Records are copied by value. The tests skip a frame that has no record yet, and one that
    // shares the Top record. This handler raises OnTopChanged alone, though the other two records
    // may have changed as well.
    FLife.Bind(TopMPRAlgorithmInitializationFrame->OnChanged, [this] {
        TsgMPRSingleAlgorithmContainer* top = TopMPRAlgorithmInitializationFrame->GetRecord();
        for (TfrmMPRAlgorithmInitializationFrame* f :
             {FrontMPRAlgorithmInitializationFrame.get(), SideMPRAlgorithmInitializationFrame.get()})
            if (top && f->GetRecord() && f->GetRecord() != top) *f->GetRecord() = *top;
        OnTopChanged();
    });
    FLife.Bind(FrontMPRAlgorithmInitializationFrame->OnChanged, [this] { OnFrontChanged(); });
    FLife.Bind(SideMPRAlgorithmInitializationFrame->OnChanged, [this] { OnSideChanged(); });
    SetExpandable(false);
    SetTitle(" " + ui::Tr("MPR_View"));
    TopMPRAlgorithmInitializationFrame->BackSpeedButton->SetHint(ui::Tr("Undo_last"));
    TopMPRAlgorithmInitializationFrame->ApplySpeedButton->SetHint(ui::Tr("Refresh_view"));
    Relayout();
    sbClose->SetLeft(Width() - sbClose->Width() - 2);
}

TfmMPRAlgorithmForm::~TfmMPRAlgorithmForm()
{
    // The bound handlers capture this, so they are let go while the frames still exist; members
    // are destroyed after this body.
    FLife.End();
}

void TfmMPRAlgorithmForm::ForgetRecords()
{
    // With null here, the Top handler's copy finds nothing to write to.
    TopMPRAlgorithmInitializationFrame->SetRecord(nullptr);
    FrontMPRAlgorithmInitializationFrame->SetRecord(nullptr);
    SideMPRAlgorithmInitializationFrame->SetRecord(nullptr);
}

void TfmMPRAlgorithmForm::FormShow()
{
    TfmToolsBasis::FormShow();
    // Set before Relayout, so that the layout starts from a panel 140 wide.
    PanelTop->SetWidth(kWidth);
    Relayout();
}
