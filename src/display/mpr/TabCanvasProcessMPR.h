#pragma once
// A canvas of a reconstructed plane: a vertical slice indicator at the right,
// the slice number in a band below the image and two red cross lines drawn
// into the canvas bitmap.

#include <memory>

#include "display/canvas/TabCanvasProcess.h"
#include "display/overlays/TnaShape.h"
#include "widgets/TiaIndicator.h"

class TabCanvasProcessMPR : public TabCanvasProcess {
public:
    TabCanvasProcessMPR(platform::PlatformControl* owner, std::int32_t index);
    ~TabCanvasProcessMPR() override;

    void SetWidth(std::int32_t w) override;
    void SetHeight(std::int32_t h) override;
    void SetSliceRange(std::int32_t n);
    void SetSliceIndicator(std::int32_t position);
    void SetVerticalCrossLine(std::int32_t x);
    void SetHorizontalCrossLine(std::int32_t y);
    TnaShapeLine* GetVerticalCrossLine() const { return FVerticalCrossLine.get(); }
    TnaShapeLine* GetHorizontalCrossLine() const { return FHorizontalCrossLine.get(); }
    void RedrawCrossLines();
    TiaIndicator* GetSliceIndicator() const { return FSliceIndicator.get(); }
    platform::PlatformLabel* GetSliceLabel() const { return FSliceLabel.get(); }
    platform::PlatformLabel* GetSliceRule() const { return FSliceRule.get(); }

    std::function<void(std::int32_t value)> OnSliceChanged;

private:
    void IndicatorChanged(std::int32_t value);

    std::unique_ptr<TiaIndicator> FSliceIndicator;
    std::unique_ptr<platform::PlatformLabel> FSliceLabel;
    std::unique_ptr<platform::PlatformLabel> FSliceRule;
    std::unique_ptr<TnaShapeLine> FVerticalCrossLine;
    std::unique_ptr<TnaShapeLine> FHorizontalCrossLine;
};
