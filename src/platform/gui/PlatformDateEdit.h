// A date picker: a date in the short format "dd/mm/yyyy" with a drop-down
// calendar, or unset (shown empty) until a date is set or chosen. Dates are
// day numbers from 30 December 1899. Setting the date from the program fires
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/DateTime.h"
#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformDateEdit : public PlatformControl {
public:
    explicit PlatformDateEdit(PlatformControl* parent);
    ~PlatformDateEdit() override;

    // The whole day of the value; nothing makes the picker unset.
    void SetDate(std::optional<DateTimeValue> date);
    std::optional<DateTimeValue> GetDate() const;
    bool IsUnset() const { return !GetDate().has_value(); }
    // The text as shown ("" when unset).
    std::string GetShownText() const;
    void SetFocus();

    // Fired when the user changes the date.
    std::function<void()> OnChange;
    // Every typed character first (13 Enter, 27 Escape, 8 Backspace); 0 drops it.
    std::function<void(std::int32_t& character)> OnKeyPress;

private:
    bool FQuiet = false;
};

}  // namespace platform
