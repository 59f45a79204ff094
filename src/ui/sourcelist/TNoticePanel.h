// A text shown in a list's place: a borderless white panel with the text in
// black from its top left, hidden until it is given a place and shown.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"

class TNoticePanel {
public:
    // `panelName` and `labelName` name the two controls.
    TNoticePanel(platform::PlatformControl* parent, const char* panelName, const char* labelName);

    platform::PlatformPanel& Panel() { return *FPanel; }
    void SetText(const std::string& text);

private:
    std::unique_ptr<platform::PlatformPanel> FPanel;
    // On the panel: declared after it, so that it goes first.
    std::unique_ptr<platform::PlatformLabel> FLabel;
};
