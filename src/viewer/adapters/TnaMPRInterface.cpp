/*
 * Ties the MPR canvases and the slab settings window to a TnaMPRManager. Canvas events write slice
 * positions into the manager, and RefreshCrossLines copies positions and cross lines back to the
 * canvases on the current page. The navigator supplies both the view that a slice move belongs to
 * and the range of views on the page. The canvas manager has to be set before the MPR manager,
 * because SetCanvasManager only empties events and SetMPRManager is what fills them.
 */
#include "viewer/adapters/TnaMPRInterface.h"

#include "display/mpr/TabCanvasManagerMPR.h"
#include "viewer/TnaMPRManager.h"
#include "viewer/TnaNavigatorManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TsgIMPRProcessing* TnaMPRInterface::Ui() const
{
    return FUserInterface ? FUserInterface->GetMPRProcessing() : nullptr;
}

void TnaMPRInterface::ClearCanvasEvents()
{
    if (!FCanvasMPR) return;
    FCanvasMPR->OnScrollEnd = nullptr;
    FCanvasMPR->OnSliceChanged = nullptr;
    FCanvasMPR->OnAfterCanvasClick = nullptr;
}

void TnaMPRInterface::FillCanvasEvents()
{
    if (!FCanvasMPR || !FMPR) return;
    FCanvasMPR->OnScrollEnd = [this](std::int32_t position) { OnScrollEnd(position); };
    FCanvasMPR->OnSliceChanged = [this](std::int32_t position) { OnSliceIndicator(position); };
    FCanvasMPR->OnAfterCanvasClick = [this] { OnCanvasRedraw(); };
    // The last slice is inclusive, hence the + 1: a window from slice 10 to slice 19 passes 10.
    FCanvasMPR->SetRanges(FMPR->GetSliceCount(), FMPR->GetLastSlice() - FMPR->GetFirstSlice() + 1,
                          FMPR->GetWindowSize(), FMPR->GetSideLastIndex(), FMPR->GetFrontLastIndex());
}

void TnaMPRInterface::SetMPRManager(TnaMPRManager* manager)
{
    FMPR = manager;
    FManager = manager;
    // The canvas handlers go, but the ranges set earlier stay as they are.
    if (!manager) {
        ClearCanvasEvents();
        return;
    }
    FillCanvasEvents();
}

void TnaMPRInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    // Must run while FCanvasMPR still points to the old canvas manager, whose handlers capture
    // this adapter.
    ClearCanvasEvents();
    FCanvasMPR = dynamic_cast<TabCanvasManagerMPR*>(canvasManager);
    // Takes the cast result and not the argument, so for another kind of canvas manager the
    // inherited pointer is null too.
    FCanvasManager = FCanvasMPR;
}

void TnaMPRInterface::Activate(bool on)
{
    TsgIMPRProcessing* ui = Ui();
    if (!ui) return;
    ui->OnTopSettingsChanged.Clear();
    ui->OnFrontSettingsChanged.Clear();
    ui->OnSideSettingsChanged.Clear();
    if (!on || !FMPR) return;
    ui->OnTopSettingsChanged = FLife.Guard([this] { OnTopSettingsChanged(); });
    ui->OnFrontSettingsChanged = FLife.Guard([this] { OnFrontSettingsChanged(); });
    ui->OnSideSettingsChanged = FLife.Guard([this] { OnSideSettingsChanged(); });
    // A plane without an algorithm is skipped, and the window keeps what it showed for it.
    if (TsgMPRSingleAlgorithmContainer* top = FMPR->GetTopAlgorithm()) ui->ShowTopSettings(*top);
    if (TsgMPRSingleAlgorithmContainer* front = FMPR->GetFrontAlgorithm()) ui->ShowFrontSettings(*front);
    if (TsgMPRSingleAlgorithmContainer* side = FMPR->GetSideAlgorithm()) ui->ShowSideSettings(*side);
}

void TnaMPRInterface::SettingsChanged()
{
    // No setting is copied here; a settings event only raises the two notifications. It passes
    // true, where slice moves pass false.
    FireBeforeChange();
    FireChanged(true);
}

void TnaMPRInterface::OnTopSettingsChanged() { SettingsChanged(); }
void TnaMPRInterface::OnFrontSettingsChanged() { SettingsChanged(); }
void TnaMPRInterface::OnSideSettingsChanged() { SettingsChanged(); }

void TnaMPRInterface::OnScrollEnd(std::int32_t position)
{
    if (FMPR) FMPR->SetFirstSlice(position);
}

void TnaMPRInterface::OnSliceIndicator(std::int32_t position)
{
    if (!FMPR || !FNavigator) return;
    // With view 1 current, position 40 becomes SetSideIndex(40). Another index returns before the
    // notification, as nothing was changed.
    switch (FNavigator->GetIndex()) {
    case 0: FMPR->SetTopIndex(position); break;
    case 1: FMPR->SetSideIndex(position); break;
    case 2: FMPR->SetFrontIndex(position); break;
    default: return;
    }
    FireChanged(false);
}

void TnaMPRInterface::OnCanvasRedraw() { FireChanged(false); }

void TnaMPRInterface::ShowPlane(std::int32_t canvas, std::int32_t view)
{
    // RefreshCrossLines has already checked both managers. A view outside 0 to 2 leaves the canvas
    // untouched.
    TabCanvasProcessMPR* c = FCanvasMPR->GetCanvasMPR(canvas);
    switch (view) {
    case 0:
        c->SetSliceIndicator(FMPR->GetTopIndex());
        c->SetVerticalCrossLine(FMPR->GetTopSagittalLine());
        c->SetHorizontalCrossLine(FMPR->GetTopCoronalLine());
        break;
    case 1:
        c->SetSliceIndicator(FMPR->GetSideIndex());
        c->SetVerticalCrossLine(FMPR->GetSideCoronalLine());
        c->SetHorizontalCrossLine(FMPR->GetSideAxialLine());
        break;
    case 2:
        c->SetSliceIndicator(FMPR->GetFrontIndex());
        c->SetVerticalCrossLine(FMPR->GetFrontSagittalLine());
        c->SetHorizontalCrossLine(FMPR->GetFrontAxialLine());
        break;
    default: break;
    }
}

void TnaMPRInterface::RefreshCrossLines()
{
    if (!FMPR || !FCanvasMPR) return;
    // Comes before the navigator test because the scroll position does not depend on the page.
    FCanvasMPR->SetScrollPosition(FMPR->GetFirstSlice());
    if (!FNavigator) return;
    const std::int32_t start = FNavigator->GetPageStart();
    // The page end is inclusive: a page from 1 to 2 shows 2 views. An end before the start gives
    // less than 1 and is turned away below.
    const std::int32_t shown = FNavigator->GetPageEnd() - start + 1;
    if (start < 0 || shown < 1) return;
    // With room for all three planes, canvas i shows view i whatever the page start, and further
    // canvases are not touched.
    if (shown >= 3) {
        for (std::int32_t i = 0; i < 3; ++i) ShowPlane(i, i);
        return;
    }
    // On a smaller page the views begin at the page start: with start 1 and 2 shown, canvas 0 gets
    // view 1 and canvas 1 gets view 2.
    for (std::int32_t i = 0; i < shown; ++i) ShowPlane(i, start + i);
}

void TnaMPRInterface::UpdateCrossLines()
{
    if (FCanvasMPR) FCanvasMPR->UpdateCrossLines();
}
