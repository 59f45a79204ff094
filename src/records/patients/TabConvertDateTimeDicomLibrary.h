#pragma once
// DICOM DA and TM texts to the display forms "dd/mm/yyyy" and "HH:nn:ss" and
// to date-time values (days since 30 December 1899; 0 for no date).
// Constructing one sets the process-wide date and time formats.

#include <string>
#include <string_view>

#include "platform/DateTime.h"

class TabConvertDateTimeDicomLibrary {
public:
    TabConvertDateTimeDicomLibrary() { SetProcessFormats(); }

    // Date separator "/", time separator ":", short date format
    // "dd/mm/yyyy", short time format "HH:nn:ss".
    static void SetProcessFormats();

    // Empty for an empty date; the date formatted with `format` when the text
    // is a valid date (DA "yyyymmdd" or display "dd/mm/yyyy"); any other
    // text comes back unchanged.
    std::string FormatDate(std::string_view date, std::string_view format) const;
    // The date of a DA text (read as far as it reaches) or of a display text
    // (third and sixth characters "/"); 0 when empty or not a valid date.
    platform::DateTimeValue DateOf(std::string_view text) const;
    // The date of a display text "dd/mm/yyyy"; 0 when empty or not valid.
    platform::DateTimeValue DateOfDisplayText(std::string_view text) const;
    // Empty for an empty time; otherwise TimeOf(time) formatted "HH:nn:ss".
    std::string FormatTime(std::string_view time) const;
    // The time of a TM text ("HHMMSS.ffffff", parts may be missing) or of a
    // display text "HH:nn:ss"; hours above 23 and minutes or seconds above
    // 59 count 0, a fraction of a second is ignored.
    platform::DateTimeValue TimeOf(std::string_view text) const;

private:
    bool TryDateOf(std::string_view text, platform::DateTimeValue& value) const;
    bool TryDateOfDisplayText(std::string_view text, platform::DateTimeValue& value) const;
};
