/*
 * Maps a modality code to its position by linear search, and a position back to its code by a
 * bounds-checked index into the same constant array.
 */
#include "records/images/TanReestrModalities.h"

#include "records/patients/TabTextTrim.h"

namespace {

// Should kCount exceed the codes listed, the spare entries would be empty views and a blank text
// would be found there.
constexpr std::string_view kCodes[TanReestrModalities::kCount] = {
    "CR",  "CT", "MR", "NM", "US",      "OT",     "BI",       "CD", "DD",   "DG",  //
    "ES",  "LS", "RTIMAGE", "RTDOSE", "PT", "RG", "ST",       "TG", "XA",   "RF",  //
    "RTSTRUCT", "RTPLAN", "RTRECORD", "SR", "IVUS", "HC", "DX", "MG", "IO", "PX",  //
    "GM",  "SM", "XC", "PR", "AU",      "ECG",    "EPS",      "HD", "OP",   "SMR",
};

}  // namespace

int TanReestrModalities::IndexOf(std::string_view text)
{
    const std::string_view code = TrimSpaces(text);
    for (int i = 0; i < kCount; ++i)
        if (kCodes[i] == code) return i;
    return -1;
}

std::string_view TanReestrModalities::CodeAt(int index)
{
    return index >= 0 && index < kCount ? kCodes[index] : std::string_view();
}
