/*
 * Creates ready-placed buttons and labels on a given parent and hands their ownership to the
 * caller.
 */
#include "ui/query/QueryControls.h"

namespace query {

std::unique_ptr<TdpProxyButtonPress> MakePressButton(platform::PlatformControl* parent, const std::string& caption,
                                                     std::int32_t left, std::int32_t top)
{
    auto b = std::make_unique<TdpProxyButtonPress>(parent);
    b->SetGlyphs("GLYPH_PRESS_FOCUS_ON_20X50", "GLYPH_PRESS_FOCUS_OFF_20X50", "GLYPH_PRESS_PRESS_20X50");
    // The size matches the 20X50 in the glyph names, height first, so the two have to change
    // together.
    b->SetWidth(50);
    b->SetHeight(20);
    b->SetLeft(left);
    b->SetTop(top);
    b->SetCaption(caption);
    return b;
}

// Sets neither font nor size; a caller that needs them sets them on the result.
std::unique_ptr<platform::PlatformLabel> MakeLabel(platform::PlatformControl* parent, const std::string& text,
                                                   std::uint32_t colour, std::int32_t left, std::int32_t top)
{
    auto l = std::make_unique<platform::PlatformLabel>(parent);
    l->SetText(text);
    l->SetFontColor(colour);
    l->SetLeft(left);
    l->SetTop(top);
    return l;
}

}  // namespace query
