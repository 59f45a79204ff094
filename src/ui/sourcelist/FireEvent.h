// Firing an event member of the patient-list windows: nothing when unbound;
// the handler is called through a copy, so that a handler that replaces or
// clears its own member stays alive while it runs.
#pragma once

#include <utility>

namespace sourcelist {

template <typename Handler, typename... Args>
void Fire(const Handler& handler, Args&&... args)
{
    if (!handler) return;
    auto copy = handler;
    copy(std::forward<Args>(args)...);
}

}  // namespace sourcelist
