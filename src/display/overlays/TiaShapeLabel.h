#pragma once
// Value boxes of the measurements: black text on a white box written straight
// into a canvas picture under an anchor point, erased by putting back the
// pixels it covered.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "display/canvas/TiaSaveBitmap.h"
#include "display/view/TnaPoint.h"
#include "platform/gui/PlatformImage.h"

class TiaShapeLabel {
public:
    TiaShapeLabel();
    virtual ~TiaShapeLabel();
    TiaShapeLabel(const TiaShapeLabel&) = delete;
    TiaShapeLabel& operator=(const TiaShapeLabel&) = delete;

    virtual void Attach(platform::PlatformImage* image);
    virtual void SetUnit(const std::string& unit);
    virtual void Draw();
    virtual void Erase();

    // The text becomes value, a space and the unit; the box hangs 19 pixels
    // below (x, y), centred on it, then moves inside the attached picture
    // where it would cross an edge (VerticalShift, HorizontalShift). Nothing
    // is drawn.
    void SetText(std::int32_t x, std::int32_t y, const std::string& value);
    const std::string& GetText() const { return FText; }
    const std::string& GetUnit() const { return FUnit; }
    // Top-left, top-right, bottom-left, bottom-right.
    const std::array<TnaPoint, 4>& GetCorners() const { return FCorners; }

    static std::int32_t GetTextHeight();
    static std::int32_t GetTextWidth(const std::string& text);

protected:
    friend class TiaShapeLabelEllipse;  // places its three lines as one

    // SetText without keeping the box inside the picture.
    void Place(std::int32_t x, std::int32_t y, const std::string& value);
    // Moves the box by (dx, dy).
    void Shift(std::int32_t dx, std::int32_t dy);
    // The shift that brings the column of boxes from `top` to `bottom`, hung
    // below an anchor at height `y`, inside a picture `height` high: where it
    // would cross the bottom it goes above the anchor, as far from it as it
    // was below; in a picture lower than the column its top stays at 0.
    static std::int32_t VerticalShift(std::int32_t top, std::int32_t bottom, std::int32_t y, std::int32_t height);
    // The shift that brings the box inside the picture's width, its left end
    // first.
    std::int32_t HorizontalShift() const;

    platform::PlatformImage* FImage = nullptr;
    std::string FUnit;
    std::string FText;
    std::array<TnaPoint, 4> FCorners;
    std::unique_ptr<TiaSaveBitmap> FBackground;
};

// The three stacked lines of an ellipse: deviation, mean, area.
class TiaShapeLabelEllipse : public TiaShapeLabel {
public:
    TiaShapeLabelEllipse();
    ~TiaShapeLabelEllipse() override;

    void Attach(platform::PlatformImage* image) override;
    void SetUnit(const std::string&) override {}
    void Draw() override;
    void Erase() override;

    void SetTexts(std::int32_t x, std::int32_t y, const std::string& upper, const std::string& middle,
                  const std::string& lower);
    const TiaShapeLabel& GetUpper() const { return *FUpper; }
    const TiaShapeLabel& GetMiddle() const { return *FMiddle; }
    const TiaShapeLabel& GetLower() const { return *FLower; }

private:
    std::unique_ptr<TiaShapeLabel> FUpper;
    std::unique_ptr<TiaShapeLabel> FMiddle;
    std::unique_ptr<TiaShapeLabel> FLower;
};
