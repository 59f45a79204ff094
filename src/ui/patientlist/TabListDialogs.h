// The dialogs a series list asks on the workstation-client tabs: the access
// dialog (a password giving an access level) and the series edit window.
// The windows implement this; tests put stand-ins in place.
#pragma once

#include <cstdint>

#include "records/patients/TabEditContainer.h"

class TabListDialogs {
public:
    virtual ~TabListDialogs() = default;
    // Asks for the access password with the dialog's top left at the screen
    // point; the access level of the answer (0: none).
    virtual std::int32_t AskAccessLevel(std::int32_t left, std::int32_t top) = 0;
    // Shows the edit window filled with the texts; false when it was
    // cancelled, otherwise the texts hold the edit.
    virtual bool EditSeries(TabEditContainer& texts) = 0;
};
