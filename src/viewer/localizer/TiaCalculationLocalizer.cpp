#include "viewer/localizer/TiaCalculationLocalizer.h"

#include <cmath>
#include <vector>

namespace {

bool Finite(float v) { return std::isfinite(v); }

constexpr float kEpsilon = 1e-6f;
// A line this close to the area's edge (a rounding of the single-precision
// geometry) counts as on it.
constexpr float kEdge = 1e-3f;

// v within [0, limit] give or take kEdge, then kept inside.
bool OnSpan(float& v, float limit)
{
    if (!Finite(v) || v < -kEdge || v > limit + kEdge) return false;
    v = std::fmin(std::fmax(v, 0.0f), limit);
    return true;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float Length(const float a[3]) { return std::sqrt(Dot(a, a)); }

}  // namespace

void TiaCalculationLocalizer::SetLocalizer(const float position[3], const float row[3], const float column[3])
{
    for (int i = 0; i < 3; ++i) {
        FP0[i] = position[i];
        FR[i] = row[i];
        FC[i] = column[i];
    }
}

bool TiaCalculationLocalizer::IsPlane(const float row[3], const float column[3])
{
    float n[3];
    Cross(row, column, n);
    const float l = Length(n);
    return Finite(l) && l > kEpsilon;
}

bool TiaCalculationLocalizer::HasPlane() const { return IsPlane(FR, FC); }

TnaLocalizerAxisHit TiaCalculationLocalizer::Intersect(const float position[3], const float row[3],
                                                       const float column[3])
{
    for (int i = 0; i < 3; ++i) {
        FS[i] = position[i];
        FRs[i] = row[i];
        FCs[i] = column[i];
    }
    float n[3];
    Cross(FRs, FCs, n);
    const float d = -(FS[0] * n[0] + FS[1] * n[1] + FS[2] * n[2]);
    FPlane[0] = n[0];
    FPlane[1] = n[1];
    FPlane[2] = n[2];
    FPlane[3] = d;

    TnaLocalizerAxisHit hit;
    const float num = Dot(n, FP0) + d;
    auto along = [&](const float axis[3], bool& found, float& distance) {
        const float den = Dot(n, axis);
        found = false;
        distance = 0.0f;
        if (std::fabs(den) > kEpsilon) {
            FT = -num / den;
            found = true;
            distance = FT * Length(axis);
        } else if (std::fabs(num) > kEpsilon) {
            FT = 0.0f;  // parallel to the plane, off it
        } else {
            FT = -1.0f;  // lies in the plane
        }
    };
    along(FR, hit.foundRow, hit.rowDistance);
    along(FC, hit.foundColumn, hit.columnDistance);
    return hit;
}

TnaLocalizerLine TiaCalculationLocalizer::Clip(bool foundRow, bool foundColumn, float x0, float y0, float w, float h)
{
    TnaLocalizerLine line;
    if (!Finite(w) || !Finite(h) || w <= 0.0f || h <= 0.0f) return line;
    // Neither axis meets the plane: it is parallel to the localizer's.
    if (!foundRow && !foundColumn) return line;
    if (!foundRow) {
        if (!OnSpan(y0, h)) return line;
        line = {true, 0.0f, y0, w, y0};
        return line;
    }
    if (!foundColumn) {
        if (!OnSpan(x0, w)) return line;
        line = {true, x0, 0.0f, x0, h};
        return line;
    }
    // Both intercepts: a line through (x0, 0) and (0, y0); through the
    // localizer's corner (either one 0, give or take a rounding) its
    // direction is unknown.
    if (!Finite(x0) || !Finite(y0) || std::fabs(x0) < kEdge || std::fabs(y0) < kEdge) return line;
    const float m = -y0 / x0;
    std::vector<float> points;
    if (0.0f < x0 && x0 < w) points.insert(points.end(), {x0, 0.0f});
    if (0.0f < y0 && y0 < h) points.insert(points.end(), {0.0f, y0});
    const float bottom = (h - y0) / m;
    if (Finite(bottom) && 0.0f < bottom && bottom < w) points.insert(points.end(), {bottom, h});
    const float right = y0 + w * m;
    if (Finite(right) && 0.0f < right && right < h) points.insert(points.end(), {w, right});
    if (points.size() < 4) return line;
    line = {true, points[0], points[1], points[points.size() - 2], points[points.size() - 1]};
    return line;
}
