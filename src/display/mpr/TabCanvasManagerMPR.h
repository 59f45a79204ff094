/*
 * Declares the link between the reconstruction's owner and its canvases: the owner sets ranges and
 * positions through the methods and hears of user actions through the three callbacks, each of
 * which may stay empty.
 */
#pragma once
// The viewport of a reconstruction: four MPR canvases ("Primary", "Coronal",
// "Sagital" and a fourth) and a slice-window scroll bar below them.

#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/mpr/TabCanvasProcessMPR.h"

class TabCanvasManagerMPR : public TabCanvasManagerProcess {
public:
    // `count` is not used: the number of canvases is fixed by the constructor.
    TabCanvasManagerMPR(platform::PlatformControl* owner, std::int32_t count, std::int32_t slot,
                        const std::string& folder = std::string());
    ~TabCanvasManagerMPR() override;

    TabCanvasProcessMPR* GetCanvasMPR(std::int32_t i) const;
    void SetScrollPosition(std::int32_t p);
    // `slices` and `window` set up the scroll bar; range0 to range2 are the highest slice
    // indicator values of canvases 0 to 2.
    void SetRanges(std::int32_t slices, std::int32_t window, std::int32_t range0, std::int32_t range1,
                   std::int32_t range2);
    void UpdateCrossLines();
    void SetWidth(std::int32_t w) override;
    void SetHeight(std::int32_t h) override;
    void AfterCanvasClick() override;
    platform::PlatformScrollBar* GetScrollBar() const { return FScrollBar.get(); }

    std::function<void(std::int32_t position)> OnScrollEnd;
    std::function<void(std::int32_t value)> OnSliceChanged;
    std::function<void()> OnAfterCanvasClick;

private:
    std::unique_ptr<platform::PlatformScrollBar> FScrollBar;
};
