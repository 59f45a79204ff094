// What the user does with the series chosen in a patient list, as events:
// view, localizer, edit, delete, burn, send to the local database, backup.
// A tab's series list and the frame around it raise the short set (the
// series and what the user typed); the tab adds its filters, request and
// client and raises the full set, which the tab frame and the patient-list
// window pass on alike. Each holder passes its own set on to the next whole.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TabEditContainer;
class TabFiltersContainer;
class TabSeriesContainerNode;

struct TabSeriesListFrameEvents {
    using SeriesList = std::vector<TabSeriesContainerNode*>;

    std::function<void(const SeriesList& series, std::int32_t viewport, bool mpr)> OnSendToView;
    std::function<void(const SeriesList& series, std::int32_t viewport)> OnSendToLocalizer;
    std::function<void(const SeriesList& series, const TabEditContainer& edits)> OnEdit;
    std::function<void(const SeriesList& series)> OnDelete;
    std::function<void(const SeriesList& series)> OnSendToBurn;
    std::function<void(const SeriesList& series)> OnSendToLocalDB;
    std::function<void(const SeriesList& series)> OnBackupUpLoading;

    // As TabSeriesListEvents::ForwardTo.
    void ForwardTo(const TabSeriesListFrameEvents& next);
};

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
