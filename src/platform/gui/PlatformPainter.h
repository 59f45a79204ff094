// Draws lines, hollow rectangles, ellipses, arcs and boxed text straight into
// a PlatformImage. Antialiasing is off and every pixel is written in copy
// mode, so what was under a figure comes back only by putting saved pixels
// back. Colours are 0x00BBGGRR. Text needs a running QGuiApplication.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformImage.h"

namespace platform {

class PlatformPainter {
public:
    // Paints into the image until destroyed (an 8-bit image gets the figures
    // in its nearest palette colours when the painter ends).
    explicit PlatformPainter(PlatformImage& image);
    ~PlatformPainter();
    PlatformPainter(const PlatformPainter&) = delete;
    PlatformPainter& operator=(const PlatformPainter&) = delete;

    // A dotted pen draws one pixel in every two along a line.
    void SetPen(std::uint32_t color, std::int32_t width, bool dotted = false);
    // Figures are hollow unless a solid brush is set.
    void SetBrush(bool solid, std::uint32_t color = 0);

    void MoveTo(std::int32_t x, std::int32_t y);
    void LineTo(std::int32_t x, std::int32_t y);
    // Hollow unless a solid brush is set; right and bottom are exclusive.
    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // The ellipse inscribed in the box (left, top) - (right, bottom), right
    // and bottom exclusive.
    void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Part of the circle of the given radius around (cx, cy), running
    // counter-clockwise (as seen on the image) from the ray towards
    // (fromX, fromY) to the ray towards (toX, toY).
    void Arc(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int32_t fromX, std::int32_t fromY,
             std::int32_t toX, std::int32_t toY);
    // Black text on an opaque white box of TextWidth x TextHeight pixels whose
    // top-left corner is (x, y).
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text);

    // Metrics of the font text is written in.
    static std::int32_t TextHeight();
    static std::int32_t TextWidth(const std::string& text);

    // Counter-clockwise start angle and span, in degrees, of the arc from the
    // ray (fromDx, fromDy) to the ray (toDx, toDy), image y running down; the
    // span lies in (0, 360].
    static void ArcAngles(std::int32_t fromDx, std::int32_t fromDy, std::int32_t toDx, std::int32_t toDy,
                          double& start, double& span);

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace platform
