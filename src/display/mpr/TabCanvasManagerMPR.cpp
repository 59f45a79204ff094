/*
 * Connects the parts of the viewport: user actions on the scroll bar and slice indicators leave
 * through the manager's callbacks, while SetRanges, SetScrollPosition and UpdateCrossLines bring
 * the owner's state in. The callbacks are looked up when an action happens, so the owner may set
 * them after construction.
 */
#include "display/mpr/TabCanvasManagerMPR.h"

TabCanvasManagerMPR::TabCanvasManagerMPR(platform::PlatformControl* owner, std::int32_t, std::int32_t slot,
                                         const std::string& folder)
    : TabCanvasManagerProcess(owner, 4, 2, slot, folder)
{
    FScrollBar = std::make_unique<platform::PlatformScrollBar>(FPanel.get());
    FScrollBar->SetBounds(0, 0, FPanel->Width(), 17);
    FScrollBar->SetVisible(true);
    FScrollBar->OnScrollEnd = [this](std::int32_t position) {
        if (OnScrollEnd) OnScrollEnd(position);
    };
    static const char* captions[] = {"Primary", "Coronal", "Sagital"};
    for (std::int32_t i = 0; i < 3; ++i) {
        TabCanvasProcessMPR* c = GetCanvasMPR(i);
        // The value goes out without the canvas's index, so the receiver cannot tell from it which
        // plane moved.
        c->OnSliceChanged = [this](std::int32_t value) {
            if (OnSliceChanged) OnSliceChanged(value);
        };
        c->SetCaption(Translate(captions[i]));
    }
}

TabCanvasManagerMPR::~TabCanvasManagerMPR() { FScrollBar.reset(); }

// Neither the index nor the cast is checked: i must name an existing canvas, and that canvas must
// be an MPR one.
TabCanvasProcessMPR* TabCanvasManagerMPR::GetCanvasMPR(std::int32_t i) const
{
    return static_cast<TabCanvasProcessMPR*>(FCanvases[std::size_t(i)].get());
}

// Takes the handler off while the position is set, so a move made by the program is not reported
// as a scroll by the user.
void TabCanvasManagerMPR::SetScrollPosition(std::int32_t p)
{
    auto event = std::move(FScrollBar->OnScrollEnd);
    FScrollBar->OnScrollEnd = nullptr;
    FScrollBar->SetPosition(p);
    FScrollBar->OnScrollEnd = std::move(event);
}

void TabCanvasManagerMPR::SetRanges(std::int32_t slices, std::int32_t window, std::int32_t range0, std::int32_t range1,
                                    std::int32_t range2)
{
    FScrollBar->SetSteps(1, 1);
    FScrollBar->SetPageSize(1);
    FScrollBar->SetRange(0, slices - 1);
    FScrollBar->SetSteps(window, window);
    // A window over the whole series would make the page one larger than the top of the range: 40
    // slices with a window of 40 give range 0 to 39 and page 39.
    FScrollBar->SetPageSize(window == slices ? window - 1 : window);
    GetCanvasMPR(0)->SetSliceRange(range0);
    GetCanvasMPR(1)->SetSliceRange(range1);
    GetCanvasMPR(2)->SetSliceRange(range2);
}

void TabCanvasManagerMPR::UpdateCrossLines()
{
    for (std::int32_t i = 0; i < 3; ++i) {
        TabCanvasProcessMPR* c = GetCanvasMPR(i);
        TnaShapeLine* v = c->GetVerticalCrossLine();
        TnaShapeLine* h = c->GetHorizontalCrossLine();
        v->SetPoint(v->GetPoint(1).X, c->GetImageHeight() - 1, 1);
        h->SetPoint(c->GetImageWidth() - 1, h->GetPoint(1).Y, 1);
    }
    // The active canvas is left out: its line ends are updated above, but its redraw is not done
    // here.
    for (std::int32_t i = 0; i < 3; ++i)
        if (i != FActiveCanvas) GetCanvasMPR(i)->RedrawCrossLines();
}

void TabCanvasManagerMPR::SetWidth(std::int32_t w)
{
    TabCanvasManagerProcess::SetWidth(w);
    FScrollBar->SetWidth(FPanel->Width() - 2);
    FScrollBar->SetLeft(1);
}

void TabCanvasManagerMPR::SetHeight(std::int32_t h)
{
    // Set before the base lays out the height. With a bar 17 high the reserve is 18, and in a
    // panel 500 high the bar's top is 482.
    FBottomReserve = FScrollBar->Height() + 1;
    TabCanvasManagerProcess::SetHeight(h);
    FScrollBar->SetTop(FPanel->Height() - FScrollBar->Height() - 1);
}

void TabCanvasManagerMPR::AfterCanvasClick()
{
    if (OnAfterCanvasClick) OnAfterCanvasClick();
}
