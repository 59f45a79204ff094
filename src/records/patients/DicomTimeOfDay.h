#pragma once
// The time of day of a DICOM TM text, as the directory builder orders
// studies, series and instances by it.

#include <cstdint>
#include <string_view>

// Milliseconds since midnight. Hours, minutes and seconds out of their range
// count as 0; a separator before the minutes or seconds is skipped; a field
// cut short is read as what remains; a text that cannot be read (a field that
// is no number, a fraction of more than six digits) counts as midnight.
std::int64_t DicomTimeOfDay(std::string_view tm);
