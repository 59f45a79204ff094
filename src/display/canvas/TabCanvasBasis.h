/*
 * Declares the tile as a panel that owns its caption and image, with geometry passed straight on
 * to those controls. Owners size the tile first, then the image, whose setters cap it to
 * GetMaxImageWidth and GetMaxImageHeight. A drag reaches the outside through the three callbacks,
 * each of which may be left unset. Shapes are only listed here and remain the property of others.
 */
#pragma once
// One tile of a viewport: a black panel with a caption band at the top and
// an image control whose bitmap the show port paints. Left-button actions on
// the panel, the caption and the image arrive as three canvas events in panel
// coordinates.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/view/TnaDisplayTools.h"
#include "display/view/TnaPaletteManager.h"
#include "platform/gui/PlatformControls.h"

class TnaShape;

class TabCanvasBasis {
public:
    explicit TabCanvasBasis(platform::PlatformControl* owner);
    virtual ~TabCanvasBasis();
    // Not copyable: the control handlers capture this, and the controls have a single owner.
    TabCanvasBasis(const TabCanvasBasis&) = delete;
    TabCanvasBasis& operator=(const TabCanvasBasis&) = delete;

    virtual void SetWidth(std::int32_t w);
    virtual void SetHeight(std::int32_t h);
    void SetTop(std::int32_t top) { FPanel->SetTop(top); }
    void SetLeft(std::int32_t left) { FPanel->SetLeft(left); }
    void SetVisible(bool visible) { FPanel->SetVisible(visible); }
    bool IsVisible() const { return FPanel->IsVisible(); }
    std::int32_t GetWidth() const { return FPanel->Width(); }
    std::int32_t GetHeight() const { return FPanel->Height(); }
    std::int32_t GetTop() const { return FPanel->Top(); }
    std::int32_t GetLeft() const { return FPanel->Left(); }
    // Position of the image within the panel, while GetTop and GetLeft give the panel's place on
    // its owner.
    std::int32_t GetImageWidth() const { return FImage->Width(); }
    std::int32_t GetImageHeight() const { return FImage->Height(); }
    std::int32_t GetImageLeft() const { return FImage->Left(); }
    std::int32_t GetImageTop() const { return FImage->Top(); }
    std::int32_t GetMaxImageWidth() const;
    std::int32_t GetMaxImageHeight() const;
    void SetImageWidth(std::int32_t w);
    void SetImageHeight(std::int32_t h);

    platform::PlatformImageView* GetImage() const { return FImage.get(); }
    // Returns the same control as GetImage, so a change made through one is seen through the
    // other.
    platform::PlatformImageView* GetBitmap() const { return FImage.get(); }
    platform::PlatformPanel* GetPanel() const { return FPanel.get(); }
    platform::PlatformLabel* GetCaption() const { return FCaption.get(); }
    std::int32_t GetBitsPerPixel() const { return FDisplayTools.GetBitsPerPixel(); }

    void SetCaption(const std::string& text);
    bool IsFramed() const;
    void SetFramed(bool framed);
    void SetPopupMenu(platform::PlatformPopupMenu* menu);
    platform::PlatformPopupMenu* GetPopupMenu() const { return FPanel->GetPopupMenu(); }
    void SetCursor(std::int32_t cursor);
    std::int32_t GetCursor() const { return FImage->GetCursor(); }
    void RefreshImage();
    void ForgetShapeBackgrounds();
    // Hands out the list itself, so callers add and remove shapes directly. A shape has to leave
    // the list before it is deleted, because ForgetShapeBackgrounds calls each pointer in it.
    std::vector<TnaShape*>& GetShapes() { return FShapes; }

    // offsetX and offsetY are the image's left and top for events on the image and 0 for those on
    // the panel or caption.
    std::function<void(std::int32_t x, std::int32_t y, std::int32_t offsetX, std::int32_t offsetY)> OnCanvasMouseDown;
    // dx and dy are relative to the previous press or move event; the call comes only while the
    // left button is held.
    std::function<void(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, std::int32_t offsetX,
                       std::int32_t offsetY)>
        OnCanvasMouseMove;
    std::function<void()> OnCanvasMouseUp;

    // Height of the caption band above the image and of the band below it.
    std::int32_t GetTopBand() const { return FTopBand; }
    std::int32_t GetBottomBand() const { return FBottomBand; }

protected:
    void MouseDown(platform::PlatformButton button, std::int32_t x, std::int32_t y, std::int32_t offsetX,
                   std::int32_t offsetY);
    void MouseMove(std::int32_t x, std::int32_t y, std::int32_t offsetX, std::int32_t offsetY);
    void MouseUp(platform::PlatformButton button);
    void Route(platform::PlatformControl& control, bool image);

    // Stays null when the display reports 24 bits per pixel.
    std::unique_ptr<TnaPaletteManager> FPalette;
    TnaDisplayTools FDisplayTools;
    // True from a left press until its release has been reported; presses in between are ignored.
    bool FButtonDown = false;
    // Last reported position in panel coordinates, meaningful only while FButtonDown is set.
    std::int32_t FLastX = -1;
    std::int32_t FLastY = -1;
    std::unique_ptr<platform::PlatformPanel> FPanel;
    std::unique_ptr<platform::PlatformImageView> FImage;
    std::unique_ptr<platform::PlatformLabel> FCaption;
    // Both bands reduce the greatest image height; the top one also moves the image down.
    std::int32_t FTopBand = 20;
    std::int32_t FBottomBand = 0;
    // Not owned: the destructor clears the list without deleting its shapes.
    std::vector<TnaShape*> FShapes;
};
