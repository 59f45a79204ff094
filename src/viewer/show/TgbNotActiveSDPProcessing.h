#pragma once
// The shown viewports other than the active one: their packages and display
// controllers in slot order (entries 1-3 always exist, empty when fewer are
// shown), and the calls made on all of them at once.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TnaDicomPackageBasis;
class TnaShowDicomPackage;

class TgbNotActiveSDPProcessing {
public:
    void SetControllers(const std::array<TnaShowDicomPackage*, 4>& controllers) { FControllers = controllers; }
    void SetActive(TnaShowDicomPackage* active);
    void SetSlotText(const std::string& slots);
    // Entry k (1-3); null when fewer are shown.
    TnaShowDicomPackage* GetController(std::int32_t k) const;
    TnaDicomPackageBasis* GetPackage(std::int32_t k) const;

    // Every shown slot with a package that is not the active one: AfterLoad,
    // RedrawPage, title inactive.
    void RefreshAllShown();
    void SetActiveAll(bool on);
    void ActivateToolsAll(bool on);
    void BindActivate(const std::function<void(std::int32_t slot)>& handler);
    void BindCineStarted(const std::function<void()>& handler);
    void BindImageChanged(const std::function<void()>& handler);

private:
    void Rebuild();
    template <class F>
    void ForEach(F f) const
    {
        for (TnaShowDicomPackage* c : FNonActive)
            if (c) f(*c);
    }

    std::array<TnaShowDicomPackage*, 3> FNonActive{};
    std::array<TnaDicomPackageBasis*, 3> FPackages{};
    TnaShowDicomPackage* FActive = nullptr;
    std::array<TnaShowDicomPackage*, 4> FControllers{};
    std::string FSlots = "0000";
};
