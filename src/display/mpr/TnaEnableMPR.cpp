/*
 * Decides from the image records alone whether a series can be cut into planes, answering with an
 * empty text or the first reason against it. Check runs two tests in turn: the slices must be
 * evenly spaced, and then agree with the first record in size, sample format, scaling and series.
 * Even spacing is judged from the slice positions when the records carry what that needs, and
 * otherwise from the written spacing or the slice locations. CheckPlanes answers a separate
 * question that Check does not ask: whether the three planes could be drawn at their sizes.
 */
#include "display/mpr/TnaEnableMPR.h"

#include "display/canvas/TiaShowPortBasis.h"
#include "display/mpr/TnaMonochromBufferMPR.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kIncrements = "MPR Error! Inconsistent Slice Increments!";

// Cuts toward zero, so nearly equal steps can land one apart: 0.7f is held slightly below 0.7 and
// gives 69, not 70. The comparison in CheckIncrements leaves room for this.
std::int64_t Hundredths(double value)
{
    return static_cast<std::int64_t>(std::trunc(value * 100.0));
}

// A step shorter than this (in millimetres) is no step.
constexpr double kNoStep = 1e-4;

} // namespace

std::string TnaEnableMPR::Check(const std::vector<const TabDICOMFileInfo*>& records) const
{
    std::string result = CheckIncrements(records);
    if (!result.empty())
        return result;
    return CheckConsistency(records);
}

// Prefers the positions and turns to the written values only when NormalSteps returns nothing.
// That fallback depends on the order of the records, the position test does not.
std::string TnaEnableMPR::CheckIncrements(const std::vector<const TabDICOMFileInfo*>& records) const
{
    // A volume needs at least two slices; a single one has no increment.
    if (records.size() < 2)
        return kIncrements;
    for (const TabDICOMFileInfo* record : records)
        if (record == nullptr)
            return kIncrements;
    const std::vector<double> steps = NormalSteps(records);
    if (!steps.empty()) {
        // Every slice placed in space: the increments are the positions'
        // steps along the normal. Positions are written rounded, so a step
        // may stray from the mean by 0.03 mm or 2 % of it, whichever is more;
        // a missing or repeated slice strays by a whole step.
        const double mean = MeanStep(steps);
        // A mean step of 1 mm gets the floor of 0.03, one of 5 mm gets 0.1. Positions 0, 5 and 15
        // have a mean step of 7.5 and an allowance of 0.15, and both steps stray by 2.5. The
        // comparison below is negated so that a NaN is refused too.
        const double allowed = std::max(0.03, 0.02 * std::fabs(mean));
        for (double d : steps)
            if (!(std::fabs(d - mean) <= allowed))
                return kIncrements;
        return {};
    }
    const TabDICOMFileInfo& first = *records[0];
    const float step = first.FSpacingBetweenSlices != 0.0f
        ? first.FSpacingBetweenSlices
        : records[1]->FSliceLocation - first.FSliceLocation;
    const std::int64_t stepHundredths = Hundredths(step);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TabDICOMFileInfo& record = *records[i];
        // A written spacing must equal the step exactly, and the record's slice location then
        // plays no part. A record without one is measured against its successor, so the last has
        // nothing left to compare.
        if (record.FSpacingBetweenSlices != 0.0f) {
            if (record.FSpacingBetweenSlices != step)
                return kIncrements;
            continue;
        }
        if (i + 1 == records.size())
            return {};
        const float d = records[i + 1]->FSliceLocation - record.FSliceLocation;
        // Differences of up to 2 hundredths pass: against a step of 250, 252 is accepted and 253
        // refused.
        if (std::llabs(Hundredths(d) - stepHundredths) >= 3)
            return kIncrements;
    }
    return {};
}

std::vector<double> TnaEnableMPR::NormalSteps(const std::vector<const TabDICOMFileInfo*>& records)
{
    if (records.size() < 2)
        return {};
    // One record without a row or column direction empties the whole result, so positions and
    // written spacings are not mixed within one test.
    for (const TabDICOMFileInfo* record : records) {
        if (record == nullptr)
            return {};
        const float* o = record->FImageOrientation;
        const bool row = o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f;
        const bool column = o[3] != 0.0f || o[4] != 0.0f || o[5] != 0.0f;
        if (!row || !column)
            return {};
    }
    const float* o = records[0]->FImageOrientation;
    // Cross product of the first record's row and column directions, worked in double: (1,0,0) and
    // (0,1,0) give (0,0,1). Parallel directions give a length near 0, and the function then
    // returns empty before dividing by it.
    double n[3] = {double(o[1]) * o[5] - double(o[2]) * o[4], double(o[2]) * o[3] - double(o[0]) * o[5],
                   double(o[0]) * o[4] - double(o[1]) * o[3]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > kNoStep) || !std::isfinite(length))
        return {};
    for (double& c : n)
        c /= length;
    // Where each slice lies along the normal, in space's order (the image
    // list may be in any order; the volume is ordered by position).
    std::vector<double> along;
    along.reserve(records.size());
    for (const TabDICOMFileInfo* record : records) {
        const float* p = record->FImagePosition;
        const double d = double(p[0]) * n[0] + double(p[1]) * n[1] + double(p[2]) * n[2];
        if (!std::isfinite(d))
            return {};
        along.push_back(d);
    }
    // After sorting no step is negative, and two slices at the same place show up as a step of 0.
    std::sort(along.begin(), along.end());
    if (!(along.back() - along.front() > kNoStep))
        return {};
    std::vector<double> steps;
    steps.reserve(along.size() - 1);
    for (std::size_t i = 0; i + 1 < along.size(); ++i)
        steps.push_back(along[i + 1] - along[i]);
    return steps;
}

// The steps of sorted positions add up to the whole extent, so the mean is that extent over the
// number of gaps: 0, 5 and 15 give 15 / 2 = 7.5.
double TnaEnableMPR::MeanStep(const std::vector<double>& steps)
{
    if (steps.empty())
        return 0.0;
    double sum = 0.0;
    for (double d : steps)
        sum += d;
    return sum / double(steps.size());
}

// Holds each record against the first, and the first difference met decides the text. Numbers are
// compared exactly, without the tolerance the increments get.
std::string TnaEnableMPR::CheckConsistency(const std::vector<const TabDICOMFileInfo*>& records) const
{
    if (records.empty() || records[0] == nullptr)
        return kIncrements;
    const TabDICOMFileInfo& first = *records[0];
    if (first.FPhotometric != 1 && first.FPhotometric != 2)
        return "MPR Error! The series contains color images!";
    const auto sameText = [](const auto& a, const auto& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; };
    for (const TabDICOMFileInfo* each : records) {
        if (each == nullptr)
            return kIncrements;
        const TabDICOMFileInfo& r = *each;
        if (r.FRows != first.FRows)
            return "MPR Error! The heights of images are not equels!";
        if (r.FColumns != first.FColumns)
            return "MPR Error! The widths of images are not equels!";
        if (r.FPhotometric != first.FPhotometric)
            return "MPR Error! Photometric Interpretations are not equels!";
        if (r.FBytesPerSample != first.FBytesPerSample)
            return "MPR Error! Bytes per sample values are not equal!";
        if (r.FLUTEntries != first.FLUTEntries)
            return "MPR Error! LUT table lengths are not equal!";
        if (r.FHighBit != first.FHighBit)
            return "MPR Error! High bit values are not equal!";
        if (r.FShutterShape != first.FShutterShape)
            return "MPR Error! Image active area types are not equal!";
        if (r.FRescaleIntercept != first.FRescaleIntercept)
            return "MPR Error! Image Rescale Intercepts values are not equal!";
        if (r.FRescaleSlope != first.FRescaleSlope)
            return "MPR Error! Image Rescale Slopes are not equal!";
        if (!sameText(r.FSpacingUnit, first.FSpacingUnit))
            return "MPR Error! Image unit names are not equal!";
        if (r.FRowSpacing != first.FRowSpacing)
            return "MPR Error! Image vertical scales are not equal!";
        if (r.FColumnSpacing != first.FColumnSpacing)
            return "MPR Error! Image horizontal scales are not equal!";
        if (!sameText(r.FContrastAgent, first.FContrastAgent))
            return "MPR Error! Image Window Agents are not equal!";
        if (r.FSeries != first.FSeries)
            return "MPR Error! Image Owner Series are not equal!";
        if (!sameText(r.FImageType, first.FImageType))
            return "MPR Error! Image types are not equal!";
    }
    return {};
}

std::string TnaEnableMPR::CheckPlanes(const TabDICOMFileInfo& first, std::int64_t slices) const
{
    // The planes' records as the planes take them from the first slice's
    // (columns x rows); the sizes are checked first, then the samples and
    // bytes, as each plane checks its own.
    const std::int64_t sizes[3][2] = {
        {first.FColumns, first.FRows}, {first.FColumns, slices}, {first.FRows, slices}};
    // Sides are kept in 64 bits, so a very large slice count is judged at its real value. Zero
    // slices fail the lower bound through the coronal plane.
    const auto inRange = [](std::int64_t n) { return n >= 1 && n <= TnaMonochromBufferMPR::kMaxPlaneSide; };
    for (const auto& size : sizes)
        if (!inRange(size[0]) || !inRange(size[1]))
            return TiaShowPortBasis::RefusalText(TnaMonochromBufferMPR::CheckPlane(size[0], size[1], 1));
    // The pass above asked with one byte per sample, so a side out of range in any plane is
    // reported before a byte limit in another.
    for (const auto& size : sizes)
        if (std::string refusal = TnaMonochromBufferMPR::CheckPlane(size[0], size[1], first.FBytesPerSample);
            !refusal.empty())
            return TiaShowPortBasis::RefusalText(refusal);
    if (std::string refusal = TnaMonochromBufferMPR::CheckBitsAllocated(first); !refusal.empty())
        return TiaShowPortBasis::RefusalText(refusal);
    return {};
}
