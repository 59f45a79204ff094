#pragma once
// The patient-orientation letters (L/R, H/F, A/P) at the middle of the canvas
// edges, from the image's row and column cosines and the quarter turn and
// mirrors with which the frame is shown. One program-wide instance.

#include <array>
#include <cstdint>

#include "display/view/TnaRect.h"

class TabDICOMFileInfo;
class TabCanvasBasis;
class iPixelsGeometry;

class TnaLabelsOrientation {
public:
    enum Edge : std::int32_t { None = 0, Top = 1, Right = 2, Bottom = 3, Left = 4 };
    enum Letter : std::int32_t { L = 0, R, H, F, A, P, LetterCount };
    using Positions = std::array<std::int32_t, LetterCount>;
    // Slot [edge - 1][0 or 1]: a letter or -1.
    using Slots = std::array<std::array<std::int32_t, 2>, 4>;
    struct Rects {
        TnaRect single[4];  // by edge - 1
        TnaRect first[4];   // upper (left/right edges) or left (top/bottom edges)
        TnaRect second[4];  // lower or right
    };

    TnaLabelsOrientation();
    ~TnaLabelsOrientation();

    void Draw(const TabDICOMFileInfo* record, TabCanvasBasis* canvas, const iPixelsGeometry* buffer);

    // The steps of a draw, for callers that want them one by one.
    static Positions FromCosines(const float orientation[6]);
    static Positions ForDisplay(Positions p, bool rotatedLeft, bool rotatedRight, bool columnsFlipped, bool rowsFlipped);
    static Slots PlaceSlots(const Positions& p);
    static Rects ComputeRects(std::int32_t width, std::int32_t height);
    static const char* GlyphName(std::int32_t letter);

    // The program-wide instance: created by the first paint that finds it
    // absent, destroyed with any show port.
    static TnaLabelsOrientation* Instance();
    static void Destroy();
    static bool Exists();
};
