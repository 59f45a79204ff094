#pragma once
// The window below the tool bar, down to the display area's bottom, holding
// up to four viewports placed by one of nine layouts and a four-digit slot
// text. It gives every
// new viewport the canvas pop-up menu and a default wiring of its mouse
// gestures, passes mouse modes on, turns the mouse wheel into image steps and
// reports a viewport's close button.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformForm.h"
#include "ui/viewer/TppmFrame.h"
#include "viewer/ui/UiEvent.h"

class TabCanvasManagerProcess;

class TfmContainerCanvasManager : public platform::PlatformForm {
public:
    static constexpr std::int32_t kToolBarHeight = 37;
    static constexpr std::int32_t kCanvasCount = 30;
    static constexpr std::uint32_t kGrey = 0x808080;

    TfmContainerCanvasManager();
    ~TfmContainerCanvasManager() override;

    // Viewport 1-4, or null.
    TabCanvasManagerProcess* GetViewport(std::int32_t number) const;
    void SetLayout(std::int32_t type);
    std::int32_t GetLayout() const { return FLayout; }
    void SetSlots(const std::string& slots);
    const std::string& GetSlots() const { return FSlots; }
    void MakeUsualViewport(std::int32_t number);
    void MakeMPRViewport(std::int32_t number);
    void SetMouseMode(std::int32_t mode);
    void CloseViewport(std::int32_t number);
    // Top 37, the display area's left, width and height - 37.
    void Place();

    // The place of a viewport at a position in a layout, for a container of
    // the given size; false when the viewport stays hidden (type outside 0-8).
    struct Place4 {
        std::int32_t Left, Top, Width, Height;
        friend bool operator==(const Place4&, const Place4&) = default;
    };
    static bool PlaceOf(std::int32_t type, std::int32_t position, std::int32_t width, std::int32_t height, Place4& place);

    std::unique_ptr<platform::PlatformImageView> imMagnfierImage;
    std::unique_ptr<TppmFrame> ppmFrame1;

    UiEvent<std::int32_t, std::int32_t> OnPan;
    UiEvent<std::int32_t, std::int32_t> OnWindowLevelDrag;
    UiEvent<float> OnZoomDrag;
    UiEvent<std::int32_t, std::int32_t> OnMeasurementMouseDown;
    UiEvent<std::int32_t, std::int32_t> OnMeasurementMouseMove;
    UiEvent<> OnMeasurementMouseUp;
    UiEvent<std::int32_t, std::int32_t> OnMagnifierMouseDown;
    UiEvent<std::int32_t, std::int32_t> OnMagnifierMouseMove;
    UiEvent<> OnMagnifierMouseUp;
    UiEvent<std::int32_t> OnCanvasStep;
    UiEvent<bool> OnWheel;  // true: one image forward
    UiEvent<std::int32_t> OnViewportClose;

private:
    void BindViewport(TabCanvasManagerProcess* viewport);
    void Replace(std::int32_t number, std::int32_t kind);
    std::array<std::unique_ptr<TabCanvasManagerProcess>, 4> FViewports;
    std::int32_t FLayout = 0;
    std::string FSlots = "1000";
};
