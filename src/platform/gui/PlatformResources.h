// The program's own pictures by resource name: the orientation letters
// ("L_ORIGINAL", "R_ORIGINAL", "H_ORIGINAL", "F_ORIGINAL", "A_ORIGINAL",
// "P_ORIGINAL": a 9 x 12 letter in a 12 x 12 cell, white on black), the
// tool-bar pictures ("GLYPH_TB_...", PlatformToolBarGlyphs.h), the title-bar
// glyphs ("GLYPH_CLOSE_LIT", "GLYPH_INFO_LIT"), the localizer's
// line-style glyphs ("STYLE1", "STYLE2", "STYLE3") and the tool cursors
// (numbers 17 to 25, "H_POINT" to "H_STACKNAVIGATOR").
#pragma once

#include <cstdint>
#include <string>

class QImage;
class QCursor;

namespace platform {

// Null for a name the program does not hold.
const QImage* PlatformGlyph(const std::string& name);
// The cursor installed under the number (the default arrow for others);
// numbers of PlatformCursor give the hidden and resize cursors.
QCursor PlatformCursorFor(std::int32_t number);
// The resource name of a tool cursor number (empty for others).
std::string PlatformCursorName(std::int32_t number);

}  // namespace platform
