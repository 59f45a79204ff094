/*
 * Builds the localizer window and keeps its frame, title bar and collapsible tool panel fitted
 * around a canvas whose size changes with zoom and package. Click handlers change the canvas or
 * move the panels and, where sizes may have changed, finish with Layout, which derives the outer
 * size from the canvas and keeps the window on the screen. Button tags hold the state of the style
 * and zoom cycles. An ordinary show resets zoom, panel and position through FormShow, while
 * ShowAsLeft suppresses that reset. The package is only referenced, and its canvas actions are
 * relayed through the window's own callbacks.
 */
#include "viewer/localizer/TfmLocalizer.h"

#include <algorithm>

#include "display/canvas/TabFullScreenForm.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "platform/gui/PlatformScreens.h"
#include "viewer/TnaDicomPackage.h"
#include "viewer/TnaTranslate.h"
#include "viewer/localizer/TnaCanvasLocalizerOld.h"

namespace {

constexpr std::int32_t kButton = 22;
constexpr std::int32_t kListWidth = 90;
constexpr std::int32_t kPanel2Height = 26;

platform::PlatformMonitor PrimaryScreen()
{
    // Falls back to a 1024 by 768 screen when the platform reports no usable primary monitor, so
    // that callers always have a size to compute with.
    const std::vector<platform::PlatformMonitor> monitors = platform::PlatformScreens::Monitors();
    const std::int32_t i = platform::PlatformScreens::PrimaryIndex();
    if (i >= 0 && std::size_t(i) < monitors.size()) return monitors[std::size_t(i)];
    return platform::PlatformMonitor{0, 0, 1024, 768};
}

}  // namespace

TfmLocalizer::TfmLocalizer(const TvsLanguages* languages) : FLanguages(languages)
{
    SetTitle(Tr("Localizer"));
    pnlClose->SetHeight(kLocalizerTitleHeight);
    sbClose->SetHint(Tr("Close"));
    sbUp->SetHint(Tr("Localizer_List"));
    sbMinimize->SetHint(Tr("Minimize"));
    sbMaximize->SetHint(Tr("Maximize"));

    Panel3 = std::make_unique<platform::PlatformPanel>(this);
    Panel3->SetBevels(platform::PlatformBevel::Lowered, platform::PlatformBevel::None, 1);
    Panel3->SetColor(0x000000);
    Panel2 = std::make_unique<platform::PlatformPanel>(this);
    Panel2->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    // Just below the title bar: collapsing puts the canvas frame at its top.
    Panel2->SetBounds(0, pnlClose->Height() + 1, 4 * kButton + kListWidth + 4, kPanel2Height);
    Panel2->SetVisible(false);
    sbStyle = std::make_unique<platform::PlatformToolButton>(Panel2.get());
    sbStyle->SetHint(Tr("Style"));
    sbInvert = std::make_unique<platform::PlatformToolButton>(Panel2.get());
    sbInvert->SetHint(Tr("Invert"));
    sbInvert->SetCaption("I");
    sbZoom = std::make_unique<platform::PlatformToolButton>(Panel2.get());
    sbZoom->SetHint(Tr("Zoom"));
    sbZoom->SetCaption("Z");
    sbLocalizer = std::make_unique<platform::PlatformToolButton>(Panel2.get());
    sbLocalizer->SetHint(Tr("Advance_Panel"));
    sbLocalizer->SetCaption("v");
    // The four buttons take 2 to 90, and the list panel starts at 92 and ends at 182, which is
    // exactly the panel width 4 * 22 + 90 + 4. Another button needs that width changed too.
    std::int32_t left = 2;
    for (platform::PlatformToolButton* b : {sbStyle.get(), sbInvert.get(), sbZoom.get(), sbLocalizer.get()}) {
        b->SetBounds(left, 2, kButton, kButton);
        left += kButton;
    }
    pnlLocalizer = std::make_unique<platform::PlatformPanel>(Panel2.get());
    pnlLocalizer->SetCaption("Localizer List");
    pnlLocalizer->SetHint(Tr("Localizer_List"));
    pnlLocalizer->SetBounds(left + 2, 2, kListWidth, kButton);
    ppmLocalizer = std::make_unique<platform::PlatformMenu>();
    sbLocalizer->SetPopupMenu(ppmLocalizer->Popup());
    pnlLocalizer->SetPopupMenu(ppmLocalizer->Popup());

    sbStyle->OnClick = [this] { sbStyleClick(); };
    sbInvert->OnClick = [this] { sbInvertClick(); };
    sbZoom->OnClick = [this] { sbZoomClick(); };
    sbLocalizer->OnClick = [this] { sbLocalizerClick(); };
    pnlLocalizer->OnMouseDown = [this](platform::PlatformButton b, std::int32_t, std::int32_t) {
        if (b == platform::PlatformButton::Left) sbLocalizerClick();
    };
    // FormShow resets zoom, panel and position, so it is skipped while ShowAsLeft brings the
    // window back.
    OnShow = [this] {
        if (!FShowingAsLeft) FormShow();
    };

    // Set-up of the window (FormCreate).
    FCanvas = std::make_unique<TnaCanvasLocalizerOld>(Panel1.get());
    FCanvas->OnGoToImage = [this](std::int32_t index) {
        if (OnGoToImage) OnGoToImage(index);
    };
    FCanvas->OnInvert = [this](TnaDicomProcessingUsual* view) {
        if (OnInvertView) OnInvertView(view);
    };
    FCanvas->OnLocalizerChanged = [this] {
        if (OnLocalizerChanged) OnLocalizerChanged();
    };
    FCanvas->SetLeft(2);
    FCanvas->SetTop(2);
    Panel3->SetTop(pnlClose->Height() + 1);
    Panel3->SetLeft(0);
    Panel1->SetTop(Panel3->Top() + 1);
    Panel1->SetLeft(1);
    // Panel1 lies over Panel3, one pixel in from its left and top. Layout makes Panel3 two pixels
    // larger each way, so a one-pixel rim of it shows all round.
    Panel1->BringToFront();
    // The tag is the style that the next click applies, not the one in force; the glyph shows the
    // same number.
    sbStyle->SetTag(2);
    SetStyleGlyph("STYLE2");
    Layout();
}

TfmLocalizer::~TfmLocalizer()
{
    // The canvas goes first (FormDestroy): its panel lies on Panel1.
    FCanvas.reset();
}

std::string TfmLocalizer::Tr(const std::string& key) const { return TranslateKey(FLanguages, key); }

void TfmLocalizer::SetStyleGlyph(const std::string& name)
{
    FStyleGlyph = name;
    sbStyle->SetGlyph(name);
}

void TfmLocalizer::Layout()
{
    // Sizes are built from the inside out. A canvas 256 wide gives Panel1 260, Panel3 262 and a
    // window of 263; the canvas sits at 2, so the extra 4 leaves a margin of 2 on both sides.
    Panel1->SetWidth(FCanvas->GetWidth() + 4);
    Panel1->SetHeight(FCanvas->GetHeight() + 4);
    Panel3->SetWidth(Panel1->Width() + 2);
    Panel3->SetHeight(Panel1->Height() + 2);
    const std::int32_t title = pnlClose->Height();
    SetHeight(Panel3->Height() + title + 1 + (Panel2->IsVisible() ? Panel2->Height() : 0));
    // The advanced panel's buttons stay reachable over a narrow localizer.
    const std::int32_t advanced = Panel2->IsVisible() ? Panel2->Width() + 4 : 0;
    // With the tool panel open the window is at least 182 + 4 = 186 wide: a canvas of 100 would
    // otherwise give only 107. The steps below read Width(), so they must follow this line.
    SetWidth(std::max(Panel3->Width() + 1, advanced));
    pnlClose->SetWidth(Width());
    Panel2->SetLeft(Width() - Panel2->Width() - 2);
    sbClose->SetLeft(pnlClose->Width() - sbClose->Width() - 2);
    sbMaximize->SetLeft(sbClose->Left() - sbMaximize->Width() - 2);
    // Minimize and maximize occupy the same place in the title bar, and sbUp is placed to the left
    // of it.
    sbMinimize->SetLeft(sbMaximize->Left());
    sbUp->SetLeft(sbMaximize->Left() - sbUp->Width() - 2);
    // The window stays in the display area, grown or not.
    if (FullScreenForm) {
        std::int32_t left = Left(), top = Top();
        FullScreenForm->KeepInside(left, top, Width(), Height());
        SetLeft(left);
        SetTop(top);
        return;
    }
    const platform::PlatformMonitor screen = PrimaryScreen();
    // The outer max wins, so a window wider than the screen starts at 0 and runs off the right. On
    // a screen of 1024, a window 263 wide at 900 is moved to 761.
    SetLeft(std::max(0, std::min(Left(), screen.Width - Width())));
    SetTop(std::max(0, std::min(Top(), screen.Height - Height())));
}

void TfmLocalizer::sbMaximizeClick()
{
    // The base handler runs first, then the panels are stacked from the top: title bar, Panel2,
    // Panel3 with Panel1 inside it. Layout comes last because it reads Panel2's visibility to size
    // the window.
    TfmToolsBasisLocalizer::sbMaximizeClick();
    Panel2->SetTop(pnlClose->Height() + 1);
    Panel2->SetVisible(true);
    Panel3->SetTop(Panel2->Top() + Panel2->Height());
    Panel1->SetTop(Panel3->Top() + 1);
    Layout();
}

void TfmLocalizer::sbMinimizeClick()
{
    TfmToolsBasisLocalizer::sbMinimizeClick();
    Panel2->SetVisible(false);
    // Panel3 moves up into the place of the hidden tool panel, directly below the title bar.
    Panel3->SetTop(Panel2->Top());
    Panel1->SetTop(Panel3->Top() + 1);
    Layout();
}

void TfmLocalizer::FormShow()
{
    // The zoom click toggles, so clearing the tag first makes it end at 50 % whatever the zoom was
    // before.
    sbZoom->SetTag(0);
    sbZoomClick();
    sbMinimizeClick();
    std::int32_t areaLeft = 0;
    std::int32_t areaTop = 0;
    std::int32_t areaHeight = PrimaryScreen().Height;
    if (FullScreenForm) {
        areaLeft = FullScreenForm->GetLeft();
        areaTop = FullScreenForm->GetTop();
        areaHeight = FullScreenForm->GetHeight();
    }
    // The display area's bottom left corner, never above its top + 10.
    SetLeft(areaLeft + 1);
    // Needs the final height, hence after the zoom and collapse above. In an area 768 high
    // starting at 0, a window 289 high gets top 479; one 800 high would get -32 and is held at
    // kMinimumTop instead.
    SetTop(areaTop + std::max(areaHeight - Height(), kMinimumTop));
    FCanvas->Refresh();
}

void TfmLocalizer::ShowAsLeft()
{
    // The flag must be set around the call, because OnShow tests it when the window is shown; it
    // is cleared at once so that the next ordinary Show runs FormShow again.
    FShowingAsLeft = true;
    ShowNoActivate();
    FShowingAsLeft = false;
    FCanvas->Refresh();
}

void TfmLocalizer::sbInvertClick() { FCanvas->Invert(); }

void TfmLocalizer::sbStyleClick()
{
    // Each click applies the style in the tag and advances the tag, in the cycle 1, 2, 3, 1. The
    // constructor starts at 2, so the first click calls SetStyle2; any unexpected tag is treated
    // as 3.
    switch (sbStyle->GetTag()) {
    case 1:
        sbStyle->SetTag(2);
        SetStyleGlyph("STYLE2");
        FCanvas->SetStyle1();
        break;
    case 2:
        sbStyle->SetTag(3);
        SetStyleGlyph("STYLE3");
        FCanvas->SetStyle2();
        break;
    default:
        sbStyle->SetTag(1);
        SetStyleGlyph("STYLE1");
        FCanvas->SetStyle3();
        break;
    }
}

void TfmLocalizer::sbZoomClick()
{
    // A non-zero tag means 50 % is in force, so this click goes to 100 %, and the reverse. The
    // hint names the zoom now in force.
    if (sbZoom->GetTag() != 0) {
        sbZoom->SetTag(0);
        FCanvas->SetZoom100();
        sbZoom->SetHint(Tr("Zoom") + " 100 %");
    } else {
        sbZoom->SetTag(1);
        FCanvas->SetZoom50();
        sbZoom->SetHint(Tr("Zoom") + "  50 %");
    }
    Layout();
}

platform::PlatformScreenPoint TfmLocalizer::ListPoint() const
{
    // Adds up the nested offsets to get a screen position just under the list panel, where the
    // menu opens.
    return {Left() + Panel2->Left() + pnlLocalizer->Left() + 1,
            Top() + pnlClose->Height() + pnlLocalizer->Top() + pnlLocalizer->Height() + 1};
}

void TfmLocalizer::sbLocalizerClick()
{
    // The menu is rebuilt on each click so that it matches the canvas's current localizers.
    // Replacing it destroys the previous menu, so both controls must be given the new popup
    // straight away.
    ppmLocalizer = std::make_unique<platform::PlatformMenu>();
    sbLocalizer->SetPopupMenu(ppmLocalizer->Popup());
    pnlLocalizer->SetPopupMenu(ppmLocalizer->Popup());
    const std::int32_t count = FCanvas->GetLocalizerCount();
    for (std::int32_t i = 0; i < count; ++i) {
        platform::PlatformMenuItem* item = ppmLocalizer->AddItem("menuitem" + std::to_string(i));
        item->SetCaption(std::to_string(i));
        // The index is captured by value, as the loop variable no longer exists when the item is
        // clicked.
        item->OnClick = [this, i] { FCanvas->SelectLocalizer(i); };
    }
    const platform::PlatformScreenPoint at = ListPoint();
    ppmLocalizer->Popup(at.X, at.Y);
}

void TfmLocalizer::ForgetPackage()
{
    // The window and the canvas each hold the package, so both must let go of it.
    FPackage = nullptr;
    FCanvas->ForgetPackage();
}

void TfmLocalizer::TakePackage(TnaDicomPackageUsual* package)
{
    // The package must not be null, as it is used below without a check. It is not owned here, so
    // ForgetPackage has to be called before it is destroyed.
    FPackage = package;
    FCanvas->SetPackage(package);
    // A choice makes sense only from two localizer images on; with one, the list button and panel
    // are hidden.
    const bool list = package->GetLocalizerCount() >= 2;
    sbLocalizer->SetVisible(list);
    pnlLocalizer->SetVisible(list);
    TnaAvailableDicomObjectBasis* scout = package->GetCurrentLocalizer();
    const TnaDicomProcessingBasis* view =
        scout && scout->GetShowPort() ? scout->GetShowPort()->GetDicomProcessing() : nullptr;
    // Brings the zoom button in line with the view of the package's current localizer, using the
    // same tags as sbZoomClick. Both 1.0 and 0.5 are exact in floating point, so equality works;
    // with another zoom, or no view, button and canvas zoom stay as they are.
    if (view && view->GetZoom() == 1.0f) {
        sbZoom->SetTag(0);
        FCanvas->SetZoom100();
        sbZoom->SetHint(Tr("Zoom") + "  100 %");
    } else if (view && view->GetZoom() == 0.5f) {
        sbZoom->SetTag(1);
        FCanvas->SetZoom50();
        sbZoom->SetHint(Tr("Zoom") + "  50 %");
    }
    // The new package or zoom may have changed the canvas size, so the frame is fitted again in
    // every case.
    Layout();
}
