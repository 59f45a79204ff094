#pragma once
// The geometry of the localizer's slice lines: the localizer's position and
// orientation in patient space, the intersection of another image's plane
// with the localizer's first row and first column, and the clipping of the
// resulting line to the localizer image.

#include <cstdint>

struct TnaLocalizerAxisHit {
    bool foundRow = false;
    bool foundColumn = false;
    // Millimetres from the localizer's first pixel along its row (column).
    float rowDistance = 0.0f;
    float columnDistance = 0.0f;
};

// A slice line in localizer pixels: two end points, or none.
struct TnaLocalizerLine {
    bool valid = false;
    float x1 = -1.0f, y1 = -1.0f, x2 = -1.0f, y2 = -1.0f;
};

class TiaCalculationLocalizer {
public:
    // The localizer's Image Position (Patient) and its row and column
    // directions (Image Orientation (Patient)).
    void SetLocalizer(const float position[3], const float row[3], const float column[3]);
    // Where the plane of the image at `position` with directions `row` and
    // `column` meets the localizer's first row and first column.
    TnaLocalizerAxisHit Intersect(const float position[3], const float row[3], const float column[3]);
    // Whether the localizer's orientation gives a plane (both directions
    // present and not parallel).
    bool HasPlane() const;
    float GetT() const { return FT; }

    // The line through the intercepts x0 (on the first row) and y0 (on the
    // first column), in localizer pixels, clipped to [0, w] x [0, h]. No line
    // when it misses the area, when a value is not finite, when the image's
    // plane is parallel to the localizer's or when only one point of the
    // line lies in the area.
    static TnaLocalizerLine Clip(bool foundRow, bool foundColumn, float x0, float y0, float w, float h);
    // A plane with a normal of zero length (an image without orientation).
    static bool IsPlane(const float row[3], const float column[3]);

private:
    float FT = 0.0f;
    float FP0[3] = {0, 0, 0};
    float FR[3] = {0, 0, 0};
    float FC[3] = {0, 0, 0};
    float FS[3] = {0, 0, 0};
    float FRs[3] = {0, 0, 0};
    float FCs[3] = {0, 0, 0};
    float FPlane[4] = {0, 0, 0, 0};
};
