/*
 * Creates a tool button under the given parent, names, places and captions it, and hands ownership
 * to the caller, who adds any tag, hint, group or click handler.
 */
#include "ui/tools/ToolButtons.h"

#include "platform/gui/PlatformForm.h"

std::unique_ptr<platform::PlatformToolButton> MakeToolButton(platform::PlatformControl* parent, const char* name,
                                                             std::int32_t x, std::int32_t y, std::int32_t width,
                                                             std::int32_t height, const char* caption)
{
    auto b = std::make_unique<platform::PlatformToolButton>(parent);
    platform::SetControlName(*b, name);
    b->SetBounds(x, y, width, height);
    b->SetCaption(caption);
    return b;
}
