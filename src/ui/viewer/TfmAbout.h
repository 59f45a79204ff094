#pragma once
// The About window: a full-size picture ("About.jpg" of the working folder
// when present) and the version; a splash at the viewer's start and a modal
// window from the Help menu. It stays above the program's windows while
// shown, except under another modal window.

#include <memory>
#include <string>

#include "platform/gui/PlatformToolButton.h"
#include "ui/viewer/TfmToolsBasis.h"

class TfmAbout : public TfmToolsBasis {
public:
    static constexpr std::uint32_t kBackground = 6570280;
    static constexpr std::uint32_t kGrey = 8421504;
    // The plain picture's colour, without "About.jpg".
    static constexpr std::uint32_t kPicture = 0x643C28;

    // `folder` is where "About.jpg" is looked for (the working folder when empty).
    explicit TfmAbout(const std::string& folder = std::string());
    ~TfmAbout() override;

    void FormShow() override;
    void FormClose() override;
    void FormDeactivate() override;
    void FormKeyPress(std::int32_t character) override;
    void FormPaint() override;
    void btOkClick();
    bool IsShown() const { return FShown; }
    bool UsesAboutFile() const { return FAboutFile; }

    std::unique_ptr<platform::PlatformImageView> Image1;
    std::unique_ptr<platform::PlatformPanel> Image2;
    std::unique_ptr<platform::PlatformPanel> Image3;
    std::unique_ptr<platform::PlatformPanel> Image4;
    std::unique_ptr<platform::PlatformLabel> lbVersion;
    std::unique_ptr<platform::PlatformToolButton> btOk;

private:
    // The plain picture (640 x 480, 1.2 MB) is held only while the window
    // is shown; a picture read from "About.jpg" is kept.
    void HoldPlainPicture(bool hold);
    bool FShown = false;
    bool FAboutFile = false;
};
