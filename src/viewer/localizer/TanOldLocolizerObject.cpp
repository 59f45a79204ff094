/*
 * Puts the localizer window behind the abstract interface and decides when that window takes,
 * keeps or drops a package. Calls go down to the window or its canvas, while user actions come
 * back up through callbacks bound in the constructor. The window holds the current package; this
 * object stores no copy of it and asks the window each time.
 */
#include "viewer/localizer/TanOldLocolizerObject.h"

#include "platform/gui/PlatformScreens.h"
#include "viewer/TnaDicomPackage.h"
#include "viewer/localizer/TfmLocalizer.h"
#include "viewer/localizer/TnaCanvasLocalizerOld.h"

TanOldLocolizerObject::TanOldLocolizerObject(const TvsLanguages* languages)
    : FWindow(std::make_unique<TfmLocalizer>(languages))
{
    const std::vector<platform::PlatformMonitor> monitors = platform::PlatformScreens::Monitors();
    const std::int32_t primary = platform::PlatformScreens::PrimaryIndex();
    // With no valid primary monitor the window keeps its default position.
    if (primary >= 0 && std::size_t(primary) < monitors.size()) {
        const platform::PlatformMonitor& screen = monitors[std::size_t(primary)];
        FWindow->SetLeft(screen.Width / 2);
        FWindow->SetTop(screen.Height / 2);
    }
    // The relays look up this object's handlers when the event fires, so handlers can be assigned
    // or replaced at any later time, and an empty one is skipped.
    FWindow->OnGoToImage = [this](std::int32_t index) {
        if (OnGoToImage) OnGoToImage(index);
    };
    FWindow->OnInvertView = [this](TnaDicomProcessingUsual* view) {
        if (OnInvert) OnInvert(view);
    };
    FWindow->OnLocalizerChanged = [this] {
        if (OnLocalizerChanged) OnLocalizerChanged();
    };
    OnGoToImage = nullptr;
    OnInvert = nullptr;
    OnLocalizerChanged = nullptr;
}

TanOldLocolizerObject::~TanOldLocolizerObject() = default;

bool TanOldLocolizerObject::HasLocalizerImages()
{
    const TnaDicomPackageUsual* package = FWindow->GetPackage();
    return package && package->GetLocalizerCount() >= 1;
}

void TanOldLocolizerObject::SetPackage(TnaDicomPackageBasis* package, bool reload)
{
    auto* usual = dynamic_cast<TnaDicomPackageUsual*>(package);
    // A package of another type, a null one, or one without localizer images empties and hides the
    // window. Otherwise a new package, or the same one with reload set, is taken afresh; the same
    // one without reload only repaints a visible canvas.
    if (!usual || !usual->IsLocalizerCapable() || usual->GetLocalizerCount() == 0) {
        FWindow->ForgetPackage();
        FWindow->SetVisible(false);
        return;
    }
    if (usual != FWindow->GetPackage() || reload) {
        FWindow->TakePackage(usual);
    } else if (FWindow->IsVisible()) {
        FWindow->GetCanvas()->Refresh();
    }
}

void TanOldLocolizerObject::SetMemoryManager(TnaMemoryManager* memoryManager)
{
    FWindow->GetCanvas()->SetMemoryManager(memoryManager);
}

void TanOldLocolizerObject::Show() { FWindow->Show(); }

void TanOldLocolizerObject::Close() { FWindow->Close(); }

bool TanOldLocolizerObject::IsShown() { return FWindow->IsVisible(); }

void TanOldLocolizerObject::ShowAgain()
{
    if (HasLocalizerImages()) FWindow->ShowAsLeft();
}
