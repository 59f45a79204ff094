// Pictures of the patient list by resource name: the open and closed marks
// of tree rows ("GLYPH_OPEN", "GLYPH_CLOSE", 12 x 12) and the faces of the
// painted push buttons, not focused, focused and pressed, in two sizes
// ("GLYPH_PRESS_FOCUS_OFF_20X50", "GLYPH_PRESS_FOCUS_ON_20X50",
// "GLYPH_PRESS_PRESS_20X50" at 50 x 20 and the same names ending "20X80" at
// 80 x 20).
#pragma once

#include <string>

class QImage;

namespace platform {

// Null for a name that is not one of these.
const QImage* PlatformListGlyph(const std::string& name);

}  // namespace platform
