/*
 * Owns up to four viewports and works out where each one goes. Replace makes a viewport, hidden
 * and wired by BindViewport; SetLayout then combines the layout type with the slot text, asks
 * PlaceOf for a rectangle and shows or hides the viewport. Gestures travel the other way, from a
 * viewport to the manager's own events. A new viewport stays hidden until SetLayout or SetSlots is
 * called.
 */
#include "ui/viewer/TfmContainerCanvasManager.h"

#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/canvas/TabFullScreenForm.h"
#include "display/mpr/TabCanvasManagerMPR.h"
#include "ui/viewer/UiTexts.h"

TfmContainerCanvasManager::TfmContainerCanvasManager()
{
    platform::SetControlName(*this, "fmContainerCanvasManager");
    SetLeftToRight();
    SetColor(kGrey);
    SetKeyPreview(true);
    imMagnfierImage = std::make_unique<platform::PlatformImageView>(this);
    platform::SetControlName(*imMagnfierImage, "imMagnfierImage");
    imMagnfierImage->SetBounds(0, 0, 105, 105);
    imMagnfierImage->SetVisible(false);
    ppmFrame1 = std::make_unique<TppmFrame>();
    ppmFrame1->mMove->SetCaption(ui::Tr("Pan"));
    ppmFrame1->mLine->SetCaption(ui::Tr("Distance"));
    ppmFrame1->mDelete->SetCaption(ui::Tr("Delete_Last"));
    ppmFrame1->mClearActive->SetCaption(ui::Tr("Clear_Measurements_On_Active_Frame"));
    ppmFrame1->mClearAll->SetCaption(ui::Tr("Clear_Measurements_On_All_Frames"));
    // One wheel notch away from the user steps back, towards the user forward.
    OnMouseWheel = [this](std::int32_t notch) { OnWheel(notch < 0); };
    OnShow = [this] { Place(); };
    Place();
}

TfmContainerCanvasManager::~TfmContainerCanvasManager()
{
    OnShow = nullptr;
    OnMouseWheel = nullptr;
    OnKeyDown = nullptr;
    // The viewports go while the pop-up menu they were given and the events they forward to still
    // exist.
    for (auto& viewport : FViewports) viewport.reset();
}

// Without a display area, 800 x 600 is assumed, which gives a window of 800 x 563. Only the window
// itself is set here; the viewports keep their bounds until the next SetLayout or SetSlots.
void TfmContainerCanvasManager::Place()
{
    const std::int32_t left = FullScreenForm ? FullScreenForm->GetLeft() : 0;
    const std::int32_t top = FullScreenForm ? FullScreenForm->GetTop() : 0;
    const std::int32_t width = FullScreenForm ? FullScreenForm->GetWidth() : 800;
    const std::int32_t height = FullScreenForm ? FullScreenForm->GetHeight() : 600;
    SetBounds(left, top + kToolBarHeight, width, height - kToolBarHeight);
}

TabCanvasManagerProcess* TfmContainerCanvasManager::GetViewport(std::int32_t number) const
{
    return number >= 1 && number <= 4 ? FViewports[std::size_t(number - 1)].get() : nullptr;
}

// Neighbouring places are one pixel apart, and the last one in a row or column takes what the
// division leaves over. With type 3 and a width of 800 a third is 266, so the places start at 0,
// 267 and 534, and the last is 800 - 532 - 2 = 266 wide. A position the layout does not have, such
// as 3 in type 1, gets the first place.
bool TfmContainerCanvasManager::PlaceOf(std::int32_t type, std::int32_t p, std::int32_t W, std::int32_t H, Place4& r)
{
    const std::int32_t w2 = W / 2, h2 = H / 2, w3 = W / 3, h3 = H / 3, w4 = W / 4, h4 = H / 4;
    switch (type) {
    case 0: r = {0, 0, W, H}; return true;
    case 1: r = p == 2 ? Place4{w2 + 1, 0, W - w2 - 1, H} : Place4{0, 0, w2, H}; return true;
    case 2: r = p == 2 ? Place4{0, h2 + 1, W, H - h2 - 1} : Place4{0, 0, W, h2}; return true;
    case 3:
        r = p == 2 ? Place4{w3 + 1, 0, w3, H} : p == 3 ? Place4{2 * w3 + 2, 0, W - 2 * w3 - 2, H} : Place4{0, 0, w3, H};
        return true;
    case 4:
        r = p == 2 ? Place4{w2 + 1, 0, W - w2 - 1, h2} : p == 3 ? Place4{0, h2 + 1, w2, H - h2 - 1} : Place4{0, 0, w2, h2};
        return true;
    case 5:
        r = p == 2 ? Place4{0, h3 + 1, W, h3} : p == 3 ? Place4{0, 2 * h3 + 2, W, H - 2 * h3 - 2} : Place4{0, 0, W, h3};
        return true;
    case 6:
        r = p == 2   ? Place4{w4 + 1, 0, w4, H}
            : p == 3 ? Place4{2 * w4 + 2, 0, w4, H}
            : p == 4 ? Place4{3 * w4 + 3, 0, W - 3 * w4 - 3, H}
                     : Place4{0, 0, w4, H};
        return true;
    case 7:
        r = p == 2   ? Place4{w2 + 1, 0, W - w2 - 1, h2}
            : p == 3 ? Place4{0, h2 + 1, w2, H - h2 - 1}
            : p == 4 ? Place4{w2 + 1, h2 + 1, W - w2 - 1, H - h2 - 1}
                     : Place4{0, 0, w2, h2};
        return true;
    case 8:
        r = p == 2   ? Place4{0, h4 + 1, W, h4}
            : p == 3 ? Place4{0, 2 * h4 + 2, W, h4}
            : p == 4 ? Place4{0, 3 * h4 + 3, W, H - 3 * h4 - 3}
                     : Place4{0, 0, W, h4};
        return true;
    default: return false;
    }
}

// The digit at index i is the position of viewport i + 1, and 0 hides it. With type 7 and slots
// "2130", viewport 1 goes top right, 2 top left, 3 bottom left, and 4 is hidden. An unknown type
// is stored all the same and hides them all.
void TfmContainerCanvasManager::SetLayout(std::int32_t type)
{
    FLayout = type;
    const std::int32_t W = Width(), H = Height();
    for (std::size_t i = 0; i < FViewports.size(); ++i) {
        TabCanvasManagerProcess* v = FViewports[i].get();
        if (!v) continue;
        // A slot text that is too short, or a character that is not a digit, hides the viewport.
        const char c = i < FSlots.size() ? FSlots[i] : '0';
        const std::int32_t p = c >= '0' && c <= '9' ? c - '0' : 0;
        Place4 r{};
        if (p == 0 || !PlaceOf(type, p, W, H, r)) {
            v->SetVisible(false);
            continue;
        }
        // A viewport shown again is placed while visible: hiding it first
        // would only repaint it twice.
        v->SetLeft(r.Left);
        v->SetTop(r.Top);
        v->SetWidth(r.Width);
        v->SetHeight(r.Height);
        v->SetVisible(true);
    }
}

void TfmContainerCanvasManager::SetSlots(const std::string& slots)
{
    FSlots = slots;
    SetLayout(FLayout);
}

// A viewport already of the wanted kind is kept as it is. Otherwise it is destroyed, and a pointer
// taken earlier from GetViewport is no longer valid.
void TfmContainerCanvasManager::Replace(std::int32_t number, std::int32_t kind)
{
    if (number < 1 || number > 4) return;
    auto& slot = FViewports[std::size_t(number - 1)];
    if (slot && slot->GetCanvasKind() == kind) return;
    slot.reset();
    if (kind == 1) slot = std::make_unique<TabCanvasManagerUsual>(this, kCanvasCount, number);
    else slot = std::make_unique<TabCanvasManagerMPR>(this, 4, number);
    slot->SetVisible(false);
    BindViewport(slot.get());
}

void TfmContainerCanvasManager::MakeUsualViewport(std::int32_t number) { Replace(number, 1); }
void TfmContainerCanvasManager::MakeMPRViewport(std::int32_t number) { Replace(number, 2); }

// The lambdas reach the manager's event only when a gesture happens, so a listener set after the
// viewport was made is still called.
void TfmContainerCanvasManager::BindViewport(TabCanvasManagerProcess* v)
{
    v->SetPopupMenu(ppmFrame1->ppmToolsUsual.Popup());
    v->OnPan = [this](std::int32_t dx, std::int32_t dy) { OnPan(dx, dy); };
    v->OnWindowLevelDrag = [this](std::int32_t a, std::int32_t b) { OnWindowLevelDrag(a, b); };
    v->OnZoomDrag = [this](float d) { OnZoomDrag(d); };
    v->OnMeasureDown = [this](std::int32_t x, std::int32_t y) { OnMeasurementMouseDown(x, y); };
    v->OnMeasureMove = [this](std::int32_t x, std::int32_t y) { OnMeasurementMouseMove(x, y); };
    v->OnMeasureUp = [this] { OnMeasurementMouseUp(); };
    v->OnMagnifierDown = [this](std::int32_t x, std::int32_t y) { OnMagnifierMouseDown(x, y); };
    v->OnMagnifierMove = [this](std::int32_t x, std::int32_t y) { OnMagnifierMouseMove(x, y); };
    v->OnMagnifierUp = [this] { OnMagnifierMouseUp(); };
    v->OnStackStep = [this](std::int32_t n) { OnCanvasStep(n); };
    v->OnClose = [this](std::int32_t number) { CloseViewport(number); };
}

// The mode is not stored and Replace does not pass it on, so a viewport made later has to be given
// it by another call.
void TfmContainerCanvasManager::SetMouseMode(std::int32_t mode)
{
    for (auto& v : FViewports)
        if (v) v->SetToolMode(mode);
}

// The viewport is hidden rather than destroyed, as the call can come from its own OnClose. Its
// slot digit stays, so the next SetLayout shows it again unless the slots change first.
void TfmContainerCanvasManager::CloseViewport(std::int32_t number)
{
    if (TabCanvasManagerProcess* v = GetViewport(number)) v->SetVisible(false);
    OnViewportClose(number);
}
