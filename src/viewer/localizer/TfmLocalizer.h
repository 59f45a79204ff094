#pragma once
// The localizer window: the localizer canvas in a sunken frame under the
// title bar and, while expanded, an advanced panel with the line style,
// invert, zoom (100 % / 50 %) and the list of the series' localizer images.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/PlatformMenu.h"
#include "viewer/localizer/TfmToolsBasisLocalizer.h"

class TnaCanvasLocalizerOld;
class TnaDicomPackageUsual;
class TnaDicomProcessingUsual;
class TvsLanguages;

class TfmLocalizer : public TfmToolsBasisLocalizer {
public:
    static constexpr std::int32_t kLocalizerTitleHeight = 19;
    static constexpr std::int32_t kMinimumTop = 10;

    // `languages`: the translation table of the hints and title (null: the
    // keys' own texts).
    explicit TfmLocalizer(const TvsLanguages* languages = nullptr);
    ~TfmLocalizer() override;

    void FormShow();
    // Shows the window as it was when it was last hidden: its place, zoom
    // and advanced panel kept (FormShow is left out), the activation left
    // where it is; the canvas draws the current image's line.
    void ShowAsLeft();
    void sbMaximizeClick() override;
    void sbMinimizeClick() override;
    void sbInvertClick();
    void sbStyleClick();
    void sbZoomClick();
    void sbLocalizerClick();
    // Sizes the panels and the window to the canvas and keeps the window in
    // the display area (on the screen where it does not fit there; on the
    // primary screen without an area).
    void Layout();

    // Gives the package to the canvas and brings the list and zoom controls
    // in line with it.
    void TakePackage(TnaDicomPackageUsual* package);
    TnaDicomPackageUsual* GetPackage() const { return FPackage; }
    // The package is gone from the window and its canvas.
    void ForgetPackage();
    TnaCanvasLocalizerOld* GetCanvas() const { return FCanvas.get(); }
    const std::string& GetStyleGlyph() const { return FStyleGlyph; }
    // The screen point where the localizer list opens.
    platform::PlatformScreenPoint ListPoint() const;

    std::unique_ptr<platform::PlatformPanel> Panel3;
    std::unique_ptr<platform::PlatformPanel> Panel2;
    std::unique_ptr<platform::PlatformToolButton> sbStyle;
    std::unique_ptr<platform::PlatformToolButton> sbInvert;
    std::unique_ptr<platform::PlatformToolButton> sbZoom;
    std::unique_ptr<platform::PlatformToolButton> sbLocalizer;
    std::unique_ptr<platform::PlatformPanel> pnlLocalizer;
    std::unique_ptr<platform::PlatformMenu> ppmLocalizer;

    std::function<void(std::int32_t index)> OnGoToImage;
    std::function<void(TnaDicomProcessingUsual* view)> OnInvertView;
    std::function<void()> OnLocalizerChanged;

private:
    std::string Tr(const std::string& key) const;
    void SetStyleGlyph(const std::string& name);

    const TvsLanguages* FLanguages;
    std::unique_ptr<TnaCanvasLocalizerOld> FCanvas;
    TnaDicomPackageUsual* FPackage = nullptr;
    std::string FStyleGlyph;
    // While set, showing the window keeps it as it was.
    bool FShowingAsLeft = false;
};
