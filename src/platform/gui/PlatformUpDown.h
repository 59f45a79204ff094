// Arrow buttons. A spin button is a pair of arrows that only reports its
// clicks; an up-down keeps a position within a range and writes it into the
// text entry it is bound to. Setters fire nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformKeyEdit;

class PlatformSpinButton : public PlatformControl {
public:
    explicit PlatformSpinButton(PlatformControl* parent);
    ~PlatformSpinButton() override;
    // The user's clicks of the arrows.
    void ClickUp();
    void ClickDown();
    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;
};

class PlatformUpDown : public PlatformSpinButton {
public:
    explicit PlatformUpDown(PlatformControl* parent);
    // The entry that shows the position; a click writes the new position
    // into it.
    void SetAssociate(PlatformKeyEdit* edit) { FAssociate = edit; }
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    std::int32_t GetMinimum() const { return FMinimum; }
    std::int32_t GetMaximum() const { return FMaximum; }
    // Clamped to the range; the bound entry is not touched.
    void SetPosition(std::int32_t position);
    std::int32_t GetPosition() const { return FPosition; }
    void SetEnabled(bool enabled);

private:
    void Step(std::int32_t delta);
    PlatformKeyEdit* FAssociate = nullptr;
    std::int32_t FMinimum = 0;
    std::int32_t FMaximum = 100;
    std::int32_t FPosition = 0;
};

}  // namespace platform
