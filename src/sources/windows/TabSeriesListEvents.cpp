#include "sources/windows/TabSeriesListEvents.h"

#include <utility>

namespace {

// Fires `next` through a copy, so that a handler that replaces or clears its
// own member stays alive while it runs.
template <class Event>
auto FireOf(const Event& next)
{
    return [&next](auto&&... args) {
        if (!next) return;
        auto copy = next;
        copy(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace

void TabSeriesListEvents::ForwardTo(const TabSeriesListEvents& next)
{
    OnSendToView = FireOf(next.OnSendToView);
    OnSendToLocalizer = FireOf(next.OnSendToLocalizer);
    OnEdit = FireOf(next.OnEdit);
    OnDelete = FireOf(next.OnDelete);
    OnSendToBurn = FireOf(next.OnSendToBurn);
    OnSendToLocalDB = FireOf(next.OnSendToLocalDB);
    OnBackupUpLoading = FireOf(next.OnBackupUpLoading);
}
