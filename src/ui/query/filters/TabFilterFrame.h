// The filter frame with fixed English captions, no buttons of its own, and
// a switch that enables or disables its entries.
#pragma once

#include <string>

#include "ui/query/filters/TabFilterFrameBasis.h"

class TabFilterFrame : public TabFilterFrameBasis {
public:
    explicit TabFilterFrame(platform::PlatformControl* parent);

    TabFiltersContainer& FGetContainer() { return GetFilters(); }
    void ReInitialization(const TabFiltersContainer& filters) { SetFilters(filters); }
    bool FGetCleared() const { return GetCleared(); }
    // Sets the study-UID requirement, shows or hides the verification;
    // returns "".
    std::string Initialization(bool studyUidRequired, bool verificationShown);
    // Entries enabled or disabled; labels white when enabled, grey otherwise.
    void FSetInterfaceEnable(bool enabled);

    static constexpr std::uint32_t kWhite = 0xFFFFFF;
    static constexpr std::uint32_t kGrey = 0x808080;

protected:
    void SeriesUidStateChanged(bool enabled) override;
};
