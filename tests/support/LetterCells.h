#pragma once
// The orientation letters' cells of a canvas, which the screen tests leave
// out of a picture comparison where a letter's glyph is drawn.

#include <QColor>

#include "display/view/TnaLabelsOrientation.h"

namespace testsupport {

// Whether (x, y) of the canvas lies in one of the letter cells.
inline bool InLetterCell(const TnaLabelsOrientation::Rects& r, int x, int y)
{
    for (int e = 0; e < 4; ++e)
        for (const TnaRect& q : {r.single[e], r.first[e], r.second[e]})
            if (x >= q.Left && x < q.Right && y >= q.Top && y < q.Bottom) return true;
    return false;
}

// A pixel of a letter's glyph: its white stroke or its black outline.
inline bool IsGlyphPixel(QRgb p) { return (p & 0xFFFFFF) == 0xFFFFFF || (p & 0xFFFFFF) == 0; }

}  // namespace testsupport
