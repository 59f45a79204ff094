/*
 * Keeps a packed list of up to three shown viewports besides the active one and passes calls on to
 * them. The list is a snapshot made from the controllers, the slot text and the active controller.
 * Only SetActive and SetSlotText renew it, so one of them must follow when a controller gains or
 * loses its package.
 */
#include "viewer/show/TgbNotActiveSDPProcessing.h"

#include "viewer/show/TnaShowDicomPackage.h"

void TgbNotActiveSDPProcessing::SetActive(TnaShowDicomPackage* active)
{
    FActive = active;
    Rebuild();
}

void TgbNotActiveSDPProcessing::SetSlotText(const std::string& slots)
{
    FSlots = slots;
    Rebuild();
}

// Entries are filled without gaps in slot order: with slot text 0120 and slot 3 active, entry 1 is
// slot 2 and the others stay null.
void TgbNotActiveSDPProcessing::Rebuild()
{
    FNonActive = {};
    FPackages = {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < FControllers.size() && i < FSlots.size(); ++i) {
        TnaShowDicomPackage* c = FControllers[i];
        if (FSlots[i] == '0' || !c || !c->GetPackage() || c == FActive) continue;
        // Four candidates occur when no controller is active; the fourth is left out.
        if (n == FNonActive.size()) break;
        FNonActive[n] = c;
        FPackages[n] = c->GetPackage();
        ++n;
    }
}

TnaShowDicomPackage* TgbNotActiveSDPProcessing::GetController(std::int32_t k) const
{
    return k >= 1 && k <= 3 ? FNonActive[std::size_t(k - 1)] : nullptr;
}

TnaDicomPackageBasis* TgbNotActiveSDPProcessing::GetPackage(std::int32_t k) const
{
    return k >= 1 && k <= 3 ? FPackages[std::size_t(k - 1)] : nullptr;
}

void TgbNotActiveSDPProcessing::RefreshAllShown()
{
    ForEach([](TnaShowDicomPackage& c) {
        c.AfterLoad();
        c.RedrawPage();
        c.SetActive(false);
    });
}

void TgbNotActiveSDPProcessing::SetActiveAll(bool on)
{
    ForEach([on](TnaShowDicomPackage& c) { c.SetActive(on); });
}

void TgbNotActiveSDPProcessing::ActivateToolsAll(bool on)
{
    ForEach([on](TnaShowDicomPackage& c) { c.ActivateTools(on); });
}

void TgbNotActiveSDPProcessing::BindActivate(const std::function<void(std::int32_t slot)>& handler)
{
    ForEach([&](TnaShowDicomPackage& c) { c.OnActivate = handler; });
}

void TgbNotActiveSDPProcessing::BindCineStarted(const std::function<void()>& handler)
{
    ForEach([&](TnaShowDicomPackage& c) { c.OnCineStarted = handler; });
}

void TgbNotActiveSDPProcessing::BindImageChanged(const std::function<void()>& handler)
{
    ForEach([&](TnaShowDicomPackage& c) { c.OnImageChanged = handler; });
}
