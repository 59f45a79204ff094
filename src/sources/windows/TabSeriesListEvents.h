// What the user does with the series chosen in a patient list, as events:
// view, localizer, edit, delete, burn, send to the local database, backup.
// The list frames, the tab frame and the patient-list window raise them
// alike, each passing its own on to the next holder whole.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TabEditContainer;
class TabFiltersContainer;
class TabSeriesContainerNode;

struct TabSeriesListEvents {
    using SeriesList = std::vector<TabSeriesContainerNode*>;

    std::function<void(const SeriesList& series, std::int32_t viewport, bool mpr)> OnSendToView;
    std::function<void(const SeriesList& series, std::int32_t viewport)> OnSendToLocalizer;
    std::function<void(const SeriesList& series, const TabEditContainer& edits, const TabFiltersContainer& filters,
                       std::uint32_t requestId, std::uint32_t clientId)>
        OnEdit;
    std::function<void(const SeriesList& series, const TabFiltersContainer& filters, std::uint32_t requestId,
                       std::uint32_t clientId)>
        OnDelete;
    std::function<void(const SeriesList& series, std::int32_t buttonKind)> OnSendToBurn;
    std::function<void(const SeriesList& series)> OnSendToLocalDB;
    std::function<void(const SeriesList& series)> OnBackupUpLoading;

    // Fills every event with one that fires the same event of `next` as it is
    // when fired (nothing while that is empty); `next` must outlive these.
    void ForwardTo(const TabSeriesListEvents& next);
};
