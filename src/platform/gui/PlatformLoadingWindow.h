// A frameless, always-on-top silver window filled by one captioned panel
// that holds a progress bar: the window shown while a long load runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformCursors.h"

namespace platform {

struct PlatformRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const PlatformRect&, const PlatformRect&) = default;
};

class PlatformLoadingWindow {
public:
    // Client size, panel font pixel size; the panel uses the platform's sans font.
    PlatformLoadingWindow(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t fontPixels);
    ~PlatformLoadingWindow();
    PlatformLoadingWindow(const PlatformLoadingWindow&) = delete;
    PlatformLoadingWindow& operator=(const PlatformLoadingWindow&) = delete;

    void SetGeometry(const PlatformRect& rect);
    PlatformRect Geometry() const;
    // The panel fills the window.
    std::int32_t PanelHeight() const;

    void SetCaption(const std::string& utf8);
    std::string Caption() const;
    // The window's own title (not drawn: the window has no frame).
    void SetTitle(const std::string& utf8);
    std::string Title() const;
    std::string FontFamily() const;
    std::int32_t FontPixels() const;
    void SetPanelCursor(PlatformCursorShape shape);
    PlatformCursorShape PanelCursor() const;

    // The bar, in panel coordinates.
    void SetBarGeometry(const PlatformRect& rect);
    PlatformRect BarGeometry() const;
    void SetBarRange(std::int32_t minimum, std::int32_t maximum);
    std::int32_t BarMinimum() const;
    std::int32_t BarMaximum() const;
    void SetBarPosition(std::int32_t position);
    std::int32_t BarPosition() const;
    void SetBarVisible(bool visible);
    // Whether the bar is set to show (independent of the window's own visibility).
    bool IsBarVisible() const;

    void Show();
    void Hide();
    bool IsVisible() const;
    bool IsFrameless() const;
    bool IsStayOnTop() const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace platform
