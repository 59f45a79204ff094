// A template for rows of painted push buttons: the caller sets the fields,
// stamps a button, changes what differs and stamps the next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/patientlist/TdpProxyButtonPress.h"

class TabProxyButtonContainer {
public:
    // A new button with the template's glyphs, tag, place, size, caption and
    // click; the caller owns it.
    std::unique_ptr<TdpProxyButtonPress> CreateButton() const;

    platform::PlatformControl* Owner = nullptr;
    std::int32_t Tag = 0;
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::string Caption;
    std::string GlyphFocusOn;
    std::string GlyphFocusOff;
    std::string GlyphPressed;
    std::function<void(TdpProxyButtonPress*)> OnClick;
};
