#pragma once
// The full-screen window with a progress bar shown while the slices of an
// MPR series load: it covers the display area, its panel reads
// "...Loading..." (translated), and its bar counts the slices.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gui/PlatformLoadingWindow.h"

class TabFullScreenForm;

class TfmLoadingMPR {
public:
    static constexpr std::int32_t kClientWidth = 420;
    static constexpr std::int32_t kClientHeight = 239;
    static constexpr std::int32_t kFontPixels = 19;

    // Translates a key of the language table; without one the key stands.
    using TTranslate = std::function<std::string(std::string_view key)>;

    // Takes the display area of `area` (the program's one when null).
    explicit TfmLoadingMPR(const TabFullScreenForm* area = nullptr, TTranslate translate = {});
    ~TfmLoadingMPR();

    // Bar range 0 .. count, position 0, shown.
    void Initialize(std::int32_t count);
    // Bar position + 1.
    void Increase();
    // Hides the bar.
    void ClearProcess();
    // The window's caption: what is loading ("View" or "MPR").
    void SetCaption(const std::string& caption) { FWindow->SetTitle(caption); }
    std::string GetCaption() const { return FWindow->Title(); }
    // Shows or hides the window itself.
    void Show() { FWindow->Show(); }
    void Hide() { FWindow->Hide(); }

    platform::PlatformLoadingWindow& Window() { return *FWindow; }

private:
    std::unique_ptr<platform::PlatformLoadingWindow> FWindow;
};

// The program's one loading window, made and freed by the source manager
// (null while there is none).
extern TfmLoadingMPR* fmLoadingMPR;
