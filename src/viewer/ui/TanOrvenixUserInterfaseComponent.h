#pragma once
// The holder of the user interface that the viewer core keeps: destroying it
// closes and destroys every viewer window. The windows' library supplies the
// factory; the program hands it to the viewer core.

#include <functional>
#include <memory>

#include "viewer/ui/TanOrvenixUserInterface.h"

namespace platform {
class PlatformControl;
}

class TanOrvenixUserInterfaseComponent {
public:
    virtual ~TanOrvenixUserInterfaseComponent() = default;
    virtual TanOrvenixUserInterface* GetUserInterface() = 0;

    // Makes the holder with the windows' owner (null: top-level windows).
    using Factory = std::function<std::unique_ptr<TanOrvenixUserInterfaseComponent>(platform::PlatformControl* owner)>;
};
