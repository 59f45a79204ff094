#pragma once
// Linked navigation: while linking is on, moving through one shown series
// moves the other shown series to the corresponding images. The series that
// moved last leads; each follower keeps the offset (scaled by the ratio of
// slice spacings when four spaced series are linked) it had when linking was
// switched on.

#include <array>
#include <cstdint>
#include <memory>

class TnaShowDicomPackage;

// One linked viewport: where its series stood when linking was switched on
// and the distance between its neighbouring images.
struct TnaLinkContainer {
    TnaShowDicomPackage* controller = nullptr;
    std::int32_t start = -1;
    float spacing = 0;
};

class TnaLinkManager {
public:
    static constexpr std::size_t kEntries = 4;

    // Whether the Link button may be enabled: more than one viewport on the
    // screen, at least two shown series, none MPR, each CT or MR, and none of
    // a single image.
    static bool CanLink(TnaShowDicomPackage* active, TnaShowDicomPackage* other1, TnaShowDicomPackage* other2,
                        TnaShowDicomPackage* other3, std::int32_t layoutType);
    // Replaces the entries; the active viewport leads.
    void Setup(TnaShowDicomPackage* active, TnaShowDicomPackage* other1, TnaShowDicomPackage* other2,
               TnaShowDicomPackage* other3);
    bool IsSetUp() const { return static_cast<bool>(FEntries[0]); }
    const TnaLinkContainer* GetEntry(std::size_t i) const { return FEntries[i].get(); }

    void Step(TnaShowDicomPackage* controller, std::int32_t n);
    void NextPage(TnaShowDicomPackage* controller);
    void PreviousPage(TnaShowDicomPackage* controller);
    void First(TnaShowDicomPackage* controller);
    void Last(TnaShowDicomPackage* controller);
    void GoTo(TnaShowDicomPackage* controller, std::int32_t index);

    // Drops the controller from every entry (its viewport is going).
    void Forget(const TnaShowDicomPackage* controller);

    // The follower index for the leader's index (clamped to the leader's
    // series first), truncated toward zero.
    static std::int32_t MapIndex(const TnaLinkContainer& leader, std::int32_t index, const TnaLinkContainer& follower);

private:
    enum class Move { Step, NextPage, PreviousPage, First, Last, GoTo };
    void Moved(TnaShowDicomPackage* controller, Move move, std::int32_t n);

    std::array<std::unique_ptr<TnaLinkContainer>, kEntries> FEntries;
};
