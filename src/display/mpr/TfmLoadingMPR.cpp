/*
 * Prepares the loading window once, with its bar hidden, and then lets the loader drive it:
 * Initialize sets the range and shows the bar, Increase moves it on by one slice and ClearProcess
 * hides it again.
 */
#include "display/mpr/TfmLoadingMPR.h"

#include "display/canvas/TabFullScreenForm.h"
#include "platform/gui/PlatformCursors.h"

TfmLoadingMPR* fmLoadingMPR = nullptr;

TfmLoadingMPR::TfmLoadingMPR(const TabFullScreenForm* area, TTranslate translate)
    : FWindow(std::make_unique<platform::PlatformLoadingWindow>(kClientWidth, kClientHeight, kFontPixels))
{
    // The busy cursor stands in for the animated hour-glass.
    platform::PlatformCursors::Install(platform::PlatformCursors::kBusyCursor, platform::PlatformCursorShape::Busy);
    FWindow->SetPanelCursor(platform::PlatformCursors::Get(platform::PlatformCursors::kBusyCursor));

    // Declared outside the branch because `area` may point to it until the geometry is set. The
    // order of choice is the caller's area, the program's form, then the monitors.
    TabFullScreenForm fallback;
    if (!area) area = FullScreenForm;
    if (!area) {
        fallback.CompleteFromMonitors();
        area = &fallback;
    }
    FWindow->SetGeometry({area->GetLeft(), area->GetTop(), area->GetWidth(), area->GetHeight()});

    std::string loading = translate ? translate("Loading") : std::string("Loading");
    FWindow->SetCaption("..." + loading + "...");

    FWindow->SetBarVisible(false);
    std::int32_t width = FWindow->Geometry().Width;
    // The bar takes half the width, centred: a window 1920 wide gives a bar of 960 starting at
    // 480.
    std::int32_t barWidth = width / 2;
    FWindow->SetBarGeometry({(width - barWidth) / 2, FWindow->PanelHeight() / 2 - 50, barWidth, 25});
    FWindow->SetBarRange(0, 100);
}

TfmLoadingMPR::~TfmLoadingMPR() = default;

void TfmLoadingMPR::Initialize(std::int32_t count)
{
    FWindow->SetBarRange(0, count);
    FWindow->SetBarPosition(0);
    FWindow->SetBarVisible(true);
}

void TfmLoadingMPR::Increase() { FWindow->SetBarPosition(FWindow->BarPosition() + 1); }

void TfmLoadingMPR::ClearProcess() { FWindow->SetBarVisible(false); }
