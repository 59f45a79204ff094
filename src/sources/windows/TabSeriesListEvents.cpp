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

template <class Events>
void Forward(Events& events, const Events& next)
{
    events.OnSendToView = FireOf(next.OnSendToView);
    events.OnSendToLocalizer = FireOf(next.OnSendToLocalizer);
    events.OnEdit = FireOf(next.OnEdit);
    events.OnDelete = FireOf(next.OnDelete);
    events.OnSendToBurn = FireOf(next.OnSendToBurn);
    events.OnSendToLocalDB = FireOf(next.OnSendToLocalDB);
    events.OnBackupUpLoading = FireOf(next.OnBackupUpLoading);
}

}  // namespace

void TabSeriesListFrameEvents::ForwardTo(const TabSeriesListFrameEvents& next) { Forward(*this, next); }

void TabSeriesListEvents::ForwardTo(const TabSeriesListEvents& next) { Forward(*this, next); }
