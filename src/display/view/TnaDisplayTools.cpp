/*
 * Both sizes stay -1 until Detect runs, and a later change of screen needs another call.
 */
#include "display/view/TnaDisplayTools.h"

#include "platform/gui/PlatformScreens.h"

void TnaDisplayTools::Detect()
{
    std::int32_t depth = platform::PlatformScreens::ActiveDepth();
    bool trueColour = depth == 24 || depth == 32;
    FBitsPerPixel = trueColour ? 24 : 8;
    FBytesPerPixel = trueColour ? 3 : 1;
}
