/*
 * Turns the template's current field values into one new push button per call, leaving the
 * template unchanged and ready for the next.
 */
#include "ui/patientlist/TabProxyButtonContainer.h"

std::unique_ptr<TdpProxyButtonPress> TabProxyButtonContainer::CreateButton() const
{
    auto button = std::make_unique<TdpProxyButtonPress>(Owner);
    button->SetGlyphs(GlyphFocusOn, GlyphFocusOff, GlyphPressed);
    button->SetTag(Tag);
    button->SetTop(Top);
    button->SetLeft(Left);
    button->SetHeight(Height);
    button->SetWidth(Width);
    button->SetCaption(Caption);
    button->OnClick = OnClick;
    return button;
}
