// Window controls for the display engine and the widget kit: panels with
// bevels, labels, an image control whose bitmap is painted as it stands,
// speed buttons, scroll bars and popup menus. The controls keep Qt out of
// their users' headers; mouse actions arrive through plain callbacks in the
// control's own coordinates. A control belongs to its parent control's window:
// destroying the parent takes the child's window with it, and destroying the
// control object destroys its window when it still exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/PlatformImage.h"

class QWidget;
class QImage;

namespace platform {

class PlatformPopupMenu;

// Mouse buttons as the callbacks report them.
enum class PlatformButton { Left, Right, Middle };

// Bevels of a panel.
enum class PlatformBevel { None, Lowered, Raised, Space };

// Cursor numbers beyond the program's own table (17 .. 26).
struct PlatformCursor {
    static constexpr std::int32_t Default = 0;
    static constexpr std::int32_t None = -1;    // hidden
    static constexpr std::int32_t SizeWE = -9;  // horizontal resize
    static constexpr std::int32_t SizeNS = -7;  // vertical resize
};

// Colours are 0x00BBGGRR.
class PlatformControl {
public:
    virtual ~PlatformControl();
    PlatformControl(const PlatformControl&) = delete;
    PlatformControl& operator=(const PlatformControl&) = delete;

    QWidget* Native() const;

    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    void SetLeft(std::int32_t left);
    void SetTop(std::int32_t top);
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    std::int32_t Left() const;
    std::int32_t Top() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    // The control's own visibility flag (a control can be "visible" on a
    // hidden parent).
    void SetVisible(bool visible);
    bool IsVisible() const;
    void BringToFront();
    void SetColor(std::uint32_t colour);
    std::uint32_t GetColor() const { return FColor; }
    // A cursor number of the program's table, or one of PlatformCursor.
    void SetCursor(std::int32_t cursor);
    std::int32_t GetCursor() const { return FCursor; }
    void SetHint(const std::string& utf8);
    std::string GetHint() const;
    void SetPopupMenu(PlatformPopupMenu* menu);
    PlatformPopupMenu* GetPopupMenu() const { return FMenu; }
    // Makes the control a top-level window (for programs and tests that show
    // a control by itself).
    void ShowAsWindow(const std::string& title);

    std::function<void(PlatformButton, std::int32_t x, std::int32_t y)> OnMouseDown;
    std::function<void(std::int32_t x, std::int32_t y)> OnMouseMove;
    std::function<void(PlatformButton, std::int32_t x, std::int32_t y)> OnMouseUp;
    std::function<void()> OnClick;

    // The screen cursor: hidden, or back to the default.
    static void HideScreenCursor();
    static void SetScreenCursor(std::int32_t cursor);
    static void RestoreScreenCursor();
    // The screen cursor in force: PlatformCursor::None while hidden, the
    // number last set, or PlatformCursor::Default after RestoreScreenCursor.
    static std::int32_t GetScreenCursor();
    // Height of the primary screen in pixels.
    static std::int32_t ScreenHeight();

    struct Impl;

protected:
    // Out of line, so that controls derived in other files need not see Impl.
    PlatformControl();
    void Adopt(QWidget* widget, PlatformControl* parent);

    std::unique_ptr<Impl> FImpl;
    std::uint32_t FColor = 0;
    std::int32_t FCursor = PlatformCursor::Default;
    PlatformPopupMenu* FMenu = nullptr;
};

class PlatformPanel : public PlatformControl {
public:
    explicit PlatformPanel(PlatformControl* parent);
    void SetBevels(PlatformBevel inner, PlatformBevel outer, std::int32_t width);
    PlatformBevel GetInnerBevel() const { return FInner; }
    PlatformBevel GetOuterBevel() const { return FOuter; }
    std::int32_t GetBevelWidth() const { return FBevelWidth; }
    void SetCaption(const std::string& utf8);
    std::string GetCaption() const { return FCaption; }
    void SetFontColor(std::uint32_t colour);
    std::uint32_t GetFontColor() const { return FFontColor; }

private:
    PlatformBevel FInner = PlatformBevel::None;
    PlatformBevel FOuter = PlatformBevel::Raised;
    std::int32_t FBevelWidth = 1;
    std::string FCaption;
    std::uint32_t FFontColor = 0xFFFFFF;
};

enum class PlatformAlign { Left, Center, Right };

class PlatformLabel : public PlatformControl {
public:
    explicit PlatformLabel(PlatformControl* parent);
    void SetText(const std::string& utf8);
    std::string GetText() const;
    void SetFont(const std::string& family, std::int32_t pointSize, bool bold);
    void SetFontColor(std::uint32_t colour);
    std::uint32_t GetFontColor() const { return FFontColor; }
    // Background colour; transparent when not set.
    void SetBackground(std::uint32_t colour);
    void SetTransparent();
    void SetAlignment(PlatformAlign align);
    // With auto size the label takes the size of its text at every change.
    void SetAutoSize(bool on);
    void AdjustSize();

private:
    void Restyle();
    std::uint32_t FFontColor = 0;
    std::int64_t FBackground = -1;
    bool FAutoSize = true;
};

// A bitmap shown unscaled at the control's top left. The bitmap is 32-bit
// (blue, green, red, 255 in memory) or 8-bit with a colour table.
class PlatformImageView : public PlatformControl {
public:
    explicit PlatformImageView(PlatformControl* parent);
    ~PlatformImageView() override;
    // 24 (held as 32-bit pixels) or 8 (grey colour table).
    void SetDepth(std::int32_t bits);
    std::int32_t GetDepth() const;
    // Sizes the bitmap; the pixels of a resized bitmap are undefined.
    void SetImageSize(std::int32_t width, std::int32_t height);
    std::int32_t ImageWidth() const;
    std::int32_t ImageHeight() const;
    std::uint8_t* ScanLine(std::int32_t row);
    std::ptrdiff_t BytesPerLine() const;
    void Fill(std::uint32_t colour);
    // Copies the 12 x 12 cell of a bitmap resource onto the rectangle.
    void DrawGlyph(const std::string& resource, std::int32_t left, std::int32_t top);
    // A line in the colour (0x00BBGGRR) from (x0, y0) to (x1, y1), inclusive.
    void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour);
    // Schedules a repaint of the control.
    void Refresh();
    // Repaints the control on the screen before returning.
    void RepaintNow();
    const QImage& Bitmap() const;
    // The same bitmap for the overlays drawn on it (8 bits, or 32 with an
    // unused fourth byte); it stays the same object across resizes.
    PlatformImage& Picture() { return *FPicture; }

private:
    std::unique_ptr<PlatformImage> FPicture;
    QImage* FBitmap = nullptr;  // FPicture's pixels
};

class PlatformSpeedButton : public PlatformControl {
public:
    explicit PlatformSpeedButton(PlatformControl* parent);
    void SetGlyph(const std::string& resource);
};

class PlatformScrollBar : public PlatformControl {
public:
    explicit PlatformScrollBar(PlatformControl* parent);
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    void SetSteps(std::int32_t smallChange, std::int32_t largeChange);
    void SetPageSize(std::int32_t page);
    std::int32_t GetMinimum() const;
    std::int32_t GetMaximum() const;
    std::int32_t GetPageSize() const;
    std::int32_t GetSmallChange() const;
    std::int32_t GetLargeChange() const;
    // Moves the bar without firing OnScrollEnd.
    void SetPosition(std::int32_t position);
    std::int32_t GetPosition() const;
    // Fired once when a drag or click on the bar ends, with the position.
    std::function<void(std::int32_t)> OnScrollEnd;

private:
    std::int32_t FLarge = 1;
};

class PlatformPopupMenu {
public:
    PlatformPopupMenu();
    ~PlatformPopupMenu();
    void AddItem(const std::string& utf8, std::function<void()> action);
    void* Native() const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace platform
