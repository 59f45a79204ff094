/*
 * Builds one ring per finding at construction, its four corner points worked out from the
 * finding's position and size and clamped to 32 bits.
 */
#include "display/overlays/TiaLUMEDA.h"

#include <algorithm>
#include <limits>

namespace {

// Positions and sizes come from a text file: kept within 32 bits.
std::int32_t Saturate(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TiaEllipseLumeda::TiaEllipseLumeda(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view,
                                   const TsgLUMEDAInfo& finding)
    : TnaEllipseMeasurement(fileInfo, view, 0, 0)
{
    FShape->SetColor(0x00FF00);
    FShape->SetPenWidth(2);
    // Half the size plus a margin of 5 pixels, so the ring runs outside the finding: size 20 at x
    // 100 spans 85 to 115. The sums are 64-bit, so Saturate gets the true value before it narrows.
    const std::int64_t x = finding.FX, y = finding.FY, a = std::int64_t(finding.FSize / 2) + 5;
    FPoints[0] = {Saturate(x - a), Saturate(y - a)};
    FPoints[1] = {Saturate(x - a), Saturate(y + a)};
    FPoints[2] = {Saturate(x + a), Saturate(y - a)};
    FPoints[3] = {Saturate(x + a), Saturate(y + a)};
}

TiaLUMEDA::TiaLUMEDA(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view,
                     const TsgLUMEDAInfoList& findings)
    : TnaMeasurement(fileInfo, view)
{
    // Empty entries of the list are skipped.
    for (const auto& finding : findings)
        if (finding) Append(std::make_unique<TiaEllipseLumeda>(fileInfo, view, *finding));
}
