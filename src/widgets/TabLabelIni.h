// The set-up that all hover labels of one row container share: where the
// next label is created and at which position, their font, one hover timer
// and one shadow label that serve one label at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformControls.h"

class TabLabelBasis;

struct TabLabelFont {
    std::string Name = "Arial";
    std::int32_t Size = 8;
    bool Bold = false;
    std::uint32_t Colour = 0xFFFFFF;  // 0x00BBGGRR
    std::int32_t Charset = 1;         // Windows font character set, kept as a number
};

class TabLabelIni {
public:
    explicit TabLabelIni(platform::PlatformControl* owner);
    ~TabLabelIni();
    TabLabelIni(const TabLabelIni&) = delete;
    TabLabelIni& operator=(const TabLabelIni&) = delete;

    // Where the next label is created; each row sets it to its own panel.
    platform::PlatformControl* Owner = nullptr;
    // 50 ms, stopped; its handler watches the label in Watched.
    std::unique_ptr<platform::PlatformTimer> HoverTimer;
    // The white copy that lies one pixel below and right of a hovered text.
    std::unique_ptr<platform::PlatformLabel> Shadow;
    TabLabelFont Font;
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    // The label the hover timer watches (null when none).
    TabLabelBasis* Watched = nullptr;
};
