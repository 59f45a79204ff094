#pragma once
// Which viewer slots are on the screen: the layout's number of viewports
// makes a page of slots starting at the page start; the slot text gives each
// slot's position on the page ("0" when off the page or empty) and the
// localizer-slot text marks the page positions whose series can show
// localizer lines.

#include <array>
#include <cstdint>
#include <string>

class TnaShowDicomPackage;

class TgbShowDPOnCanvasAnalyzer {
public:
    static constexpr std::int32_t kSlots = 4;

    // Viewports on the screen for a layout type: 0 one, 1-2 two, 3-5 three,
    // every other four.
    static std::int32_t VisibleCount(std::int32_t layoutType);

    void SetControllers(const std::array<TnaShowDicomPackage*, kSlots>& controllers) { FControllers = controllers; }
    void SetLayout(std::int32_t layoutType);
    void SetRequestedStart(std::int32_t slot);
    // Recomputes the page start when needed, then both texts.
    void Update();
    // The first slot of the page whose controller holds a package, else the
    // first such slot of all four, else 0.
    std::int32_t GetFirstShown() const;
    bool IsPageFull() const;
    std::int32_t GetPageStart() const { return FPageStart; }
    std::int32_t GetLayout() const { return FLayout; }
    const std::string& GetSlots() const { return FSlots; }
    const std::string& GetLocalizerSlots() const { return FLocalizerSlots; }

private:
    bool Occupied(std::int32_t slot) const;
    void ComputePageStart();

    std::int32_t FLayout = 0;
    std::int32_t FPageStart = 1;
    std::array<TnaShowDicomPackage*, kSlots> FControllers{};
    std::int32_t FRequestedStart = 1;
    std::string FLocalizerSlots = "0000";
    std::string FSlots = "0000";
};
