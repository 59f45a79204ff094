/*
 * Writes an image record as text, one line per field: the field's name, a tab and its value.
 * PrintRecord fixes the order of the lines; numbers pass through Number, arrays through List, and
 * Line puts the result on the stream.
 */
#include "RecordPrinter.h"

#include <charconv>
#include <string>

#include "records/images/TabDICOMFileInfo.h"

namespace {

// std::to_chars ignores the locale and gives a floating value the shortest digits that read back
// to the same number, so 0.5 prints as 0.5 everywhere. The buffer has room for any double or
// 64-bit integer in that form; "?" stands in if the conversion fails.
template <class T>
std::string Number(T v)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Joins the values with single spaces; with a count of zero or less the pointer is not read and
// the text is empty.
template <class T>
std::string List(const T* values, long long count)
{
    std::string s;
    for (long long i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += Number(values[i]);
    }
    return s;
}

void Line(std::FILE* out, const char* field, const std::string& value)
{
    std::fprintf(out, "%s\t%s\n", field, value.c_str());
}

}  // namespace

void PrintRecord(std::FILE* out, const TabDICOMFileInfo& r)
{
    Line(out, "FFileName", std::string(r.FFileName.View()));
    Line(out, "FFrameCount", Number(r.FFrameCount));
    Line(out, "FRows", Number(r.FRows));
    Line(out, "FColumns", Number(r.FColumns));
    Line(out, "FShutterShape", Number(r.FShutterShape));
    Line(out, "FShutterX1", Number(r.FShutterX1));
    Line(out, "FShutterY1", Number(r.FShutterY1));
    Line(out, "FShutterX2", Number(r.FShutterX2));
    Line(out, "FShutterY2", Number(r.FShutterY2));
    Line(out, "FImagePosition", List(r.FImagePosition, 3));
    Line(out, "FImageOrientation", List(r.FImageOrientation, 6));
    Line(out, "FImageType", std::string(r.FImageType.View()));
    Line(out, "FBitsStored", Number(r.FBitsStored));
    Line(out, "FBytesPerSample", Number(r.FBytesPerSample));
    Line(out, "FHighBit", Number(r.FHighBit));
    Line(out, "FModality", Number(r.FModality));
    Line(out, "FCompression", Number(r.FCompression));
    Line(out, "FPlanarConfiguration", Number(r.FPlanarConfiguration));
    Line(out, "FPhotometric", Number(r.FPhotometric));
    Line(out, "FSamplesPerPixel", Number(r.FSamplesPerPixel));
    Line(out, "FRescaleIntercept", Number(r.FRescaleIntercept));
    Line(out, "FRescaleSlope", Number(r.FRescaleSlope));
    Line(out, "FRowSpacing", Number(r.FRowSpacing));
    Line(out, "FColumnSpacing", Number(r.FColumnSpacing));
    Line(out, "FSpacingUnit", std::string(r.FSpacingUnit.View()));
    Line(out, "FWindowCount", Number(r.FWindowCount));
    // All five slots are printed whatever FWindowCount says, so those past the count show too.
    Line(out, "FWindowWidth", List(r.FWindowWidth, 5));
    Line(out, "FWindowCenter", List(r.FWindowCenter, 5));
    Line(out, "FInstanceNumber", std::string(r.FInstanceNumber.View()));
    Line(out, "FSliceLocation", Number(r.FSliceLocation));
    Line(out, "FSliceThickness", Number(r.FSliceThickness));
    Line(out, "FSpacingBetweenSlices", Number(r.FSpacingBetweenSlices));
    Line(out, "FFrameTime", Number(r.FFrameTime));
    Line(out, "FRecommendedFrameTime", Number(r.FRecommendedFrameTime));
    Line(out, "FTime", std::string(r.FTime.View()));
    Line(out, "FContrastAgent", std::string(r.FContrastAgent.View()));
    Line(out, "FLUTEntries", Number(r.FLUTEntries));
    Line(out, "FLUTFirstValue", Number(r.FLUTFirstValue));
    Line(out, "FLUTDataOffset", Number(r.FLUTDataOffset));
    Line(out, "FIconDataOffset", Number(r.FIconDataOffset));
    // The per-frame arrays are read up to FFrameCount, so each must hold at least that many
    // entries; a negative count is taken as zero.
    const long long n = r.FFrameCount > 0 ? r.FFrameCount : 0;
    // A dash marks an array that was not allocated, while an allocated one with no frames prints
    // an empty value.
    Line(out, "FFrameSizes", r.FFrameSizes ? List(r.FFrameSizes.get(), n) : std::string("-"));
    Line(out, "FFrameOffsets", r.FFrameOffsets ? List(r.FFrameOffsets.get(), n) : std::string("-"));
}
