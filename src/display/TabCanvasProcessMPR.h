#pragma once
// A canvas of a reconstructed plane: a vertical slice indicator at the right,
// the slice number in a band below the image and two red cross lines drawn
// into the canvas bitmap.

#include <memory>
#include <vector>

#include "display/TabCanvasProcess.h"
#include "widgets/TiaIndicator.h"

// A line of two points drawn into a canvas bitmap over a saved background.
class TnaCrossLine : public TnaCanvasShape {
public:
    TnaCrossLine(platform::PlatformImageView* image, std::uint32_t colour) : FImage(image), FColor(colour) {}
    void SetPoint(int index, std::int32_t x, std::int32_t y);
    std::int32_t GetX(int index) const { return FX[index]; }
    std::int32_t GetY(int index) const { return FY[index]; }
    std::uint32_t GetColor() const { return FColor; }
    void SaveBackground();
    void RestoreBackground();
    void Draw();
    void ForgetBackground() override { FSaved.clear(); }

private:
    struct Saved {
        std::int32_t x, y;
        std::vector<std::uint8_t> bytes;
    };
    template <class F> void Walk(F f) const;
    platform::PlatformImageView* FImage;
    std::uint32_t FColor;
    std::int32_t FX[2] = {0, 0};
    std::int32_t FY[2] = {0, 0};
    std::vector<Saved> FSaved;
};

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
    TnaCrossLine* GetVerticalCrossLine() const { return FVerticalCrossLine.get(); }
    TnaCrossLine* GetHorizontalCrossLine() const { return FHorizontalCrossLine.get(); }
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
    std::unique_ptr<TnaCrossLine> FVerticalCrossLine;
    std::unique_ptr<TnaCrossLine> FHorizontalCrossLine;
};
