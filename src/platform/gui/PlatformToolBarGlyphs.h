// Pictures of the viewer's tool-bar buttons by resource name, 24 x 24 on a
// transparent ground, drawn by the program: "GLYPH_TB_" followed by
// SELECT_PATIENT, LAYOUT, MATRIX, LINK, MPR, STACK_NAVIGATOR, MOVE,
// MEASUREMENT, WINDOW_LEVEL, ZOOM, MAGNIFIER, ROTATION, LOCALIZER, INVERT,
// SYNCHRONIZE, RESET, CINEMA, SAVE_TO_CLIPBOARD, SAVE_TO_FILE, INFO, LUNG_CAD,
// MPR_ALGORITHM, the main form's CLOSE, or the viewport layouts VIEW_SINGLE,
// VIEW_HORIZONTAL, VIEW_VERTICAL and VIEW_FOUR.
#pragma once

#include <string>

class QImage;

namespace platform {

// Null for a name that is not one of these.
const QImage* PlatformToolBarGlyph(const std::string& name);

}  // namespace platform
