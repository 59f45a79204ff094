#include "widgets/TiaPanelCloser.h"

#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformListControls.h"
#include "widgets/TabWidgetServices.h"

namespace {
constexpr int kStepInterval = 50;
}

TiaPanelCloser::TiaPanelCloser(platform::PlatformControl* panel, std::int32_t openDelay)
    : FTimer(TabWidgetServices::NewTimer()), FPanel(panel), FOpenDelay(openDelay)
{
    if (FPanel) FPanel->SetVisible(false);
}

TiaPanelCloser::~TiaPanelCloser()
{
    FTimer->Stop();
    if (FPanel) FPanel->SetVisible(false);
}

bool TiaPanelCloser::PointerOn(const platform::PlatformControl* control)
{
    if (control == nullptr || control->Native() == nullptr) return false;
    const platform::PlatformScreenPoint at = platform::PlatformCursorPosition::Get();
    const platform::PlatformScreenPoint origin = platform::PlatformScreenOrigin(*control);
    return origin.X <= at.X && at.X <= origin.X + control->Width() && origin.Y <= at.Y &&
           at.Y <= origin.Y + control->Height();
}

void TiaPanelCloser::Arm(platform::PlatformControl* anchor)
{
    if (FTimer->IsActive()) return;
    FAnchor = anchor;
    FTargetWidth = FPanel->Width();
    FTargetHeight = FPanel->Height();
    FStepWidth = FTargetWidth / 5;
    FStepHeight = FTargetHeight / 5;
    FTimer->SetHandler([this] { OpenCheck(); });
    FTimer->SetInterval(FOpenDelay);
    FTimer->Start();
}

void TiaPanelCloser::StartWatch()
{
    FTimer->SetHandler([this] { CloseCheck(); });
    FTimer->SetInterval(kStepInterval);
    FTimer->Start();
}

void TiaPanelCloser::Stop() { FTimer->Stop(); }

void TiaPanelCloser::OpenCheck()
{
    FTimer->Stop();
    if (!PointerOn(FAnchor)) return;
    FTimer->SetHandler([this] { Grow(); });
    FTimer->SetInterval(kStepInterval);
    FPanel->SetWidth(0);
    FPanel->SetHeight(0);
    FPanel->SetVisible(true);
    if (OnOpened) OnOpened();
    FTimer->Start();
}

void TiaPanelCloser::Grow()
{
    std::int32_t width = FPanel->Width() + FStepWidth;
    std::int32_t height = FPanel->Height() + FStepHeight;
    // A panel too small to grow in fifths opens at once.
    const bool done = width > FTargetWidth || height > FTargetHeight || (FStepWidth == 0 && FStepHeight == 0);
    if (done) {
        width = FTargetWidth;
        height = FTargetHeight;
    }
    FPanel->SetWidth(width);
    FPanel->SetHeight(height);
    if (done) StartWatch();
}

void TiaPanelCloser::CloseCheck()
{
    if (PointerOn(FPanel) || PointerOn(FAnchor)) return;
    FPanel->SetVisible(false);
    FTimer->Stop();
    if (OnClosed) OnClosed();
}
