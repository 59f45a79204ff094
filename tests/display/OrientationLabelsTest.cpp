/*
 * Checks which patient direction letters appear on each edge of an image and where their boxes
 * lie. Edges runs the whole chain, from direction cosines through turns and mirrors to slots, and
 * writes the result as one string to compare with a table. The box positions are checked
 * separately for one image size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display/view/TnaLabelsOrientation.h"

namespace {

using O = TnaLabelsOrientation;

// Letters on each edge as text: "top|right|bottom|left", a pair written
// first-second.
std::string Edges(const float cosines[6], bool left = false, bool right = false, bool h = false, bool v = false)
{
    const O::Slots s = O::PlaceSlots(O::ForDisplay(O::FromCosines(cosines), left, right, h, v));
    // A slot holds an index into this string, and a negative one means the place is empty.
    const char* letters = "LRHFAP";
    std::string out;
    for (int e = 0; e < 4; ++e) {
        // The separator is written for empty edges too, so the position in the text still tells
        // the edge: "F||H|" has nothing on the right or left.
        if (e) out += '|';
        for (int k = 0; k < 2; ++k)
            if (s[std::size_t(e)][std::size_t(k)] >= 0) out += letters[s[std::size_t(e)][std::size_t(k)]];
    }
    return out;
}

struct Case {
    const char* name;
    float cosines[6];
    bool left, right, h, v;
    const char* expected;  // top|right|bottom|left
};

TEST(OrientationLabelsTest, LettersByCosinesTurnsAndMirrors)
{
    // The first three cosines give the direction along a row, the last three down a column. For
    // the axial case a row runs towards L and a column towards P, so L stands right and P at the
    // bottom, with the opposite letters across. An all-zero column suppresses the letters of a
    // good row as well, while a NaN in the row leaves those of the column.
    const Case cases[] = {
        {"axial", {1, 0, 0, 0, 1, 0}, false, false, false, false, "A|L|P|R"},
        {"axial turned left", {1, 0, 0, 0, 1, 0}, true, false, false, false, "L|P|R|A"},
        {"axial mirrored left-right", {1, 0, 0, 0, 1, 0}, false, false, true, false, "A|R|P|L"},
        {"axial mirrored top-bottom", {1, 0, 0, 0, 1, 0}, false, false, false, true, "P|L|A|R"},
        {"axial turned right", {1, 0, 0, 0, 1, 0}, false, true, false, false, "R|A|L|P"},
        {"axial right with both mirrors", {1, 0, 0, 0, 1, 0}, false, true, true, true, "L|P|R|A"},
        {"axial left with rows mirrored", {1, 0, 0, 0, 1, 0}, true, false, false, true, "R|P|L|A"},
        {"axial left with columns mirrored", {1, 0, 0, 0, 1, 0}, true, false, true, false, "L|A|R|P"},
        {"coronal", {1, 0, 0, 0, 0, -1}, false, false, false, false, "H|L|F|R"},
        {"oblique pairs share edges", {0.7f, 0.7f, 0, 0, 0, -1}, false, false, false, false, "H|LP|F|RA"},
        {"row places H/F, column moves them", {0.5f, 0.5f, 0.707f, 0, 0, 0.5f}, false, false, false, false, "F||H|"},
        {"all zero", {0, 0, 0, 0, 0, 0}, false, false, false, false, "|||"},
        {"zero column", {1, 0, 0, 0, 0, 0}, false, false, false, false, "|||"},
        {"not finite", {NAN, 0, 0, 0, 1, 0}, false, false, false, false, "A||P|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Edges(c.cosines, c.left, c.right, c.h, c.v), c.expected) << c.name;
}

TEST(OrientationLabelsTest, RectanglesOfA300By200Image)
{
    // Boxes are 12 pixels square, 5 from their edge and centred along it: the right one ends at
    // 300 - 5 = 295 and spans rows 100 - 6 to 100 + 6. The edge constants are one above the array
    // index.
    const O::Rects r = O::ComputeRects(300, 200);
    EXPECT_EQ(r.single[O::Top - 1], (TnaRect{144, 5, 156, 17}));
    EXPECT_EQ(r.single[O::Left - 1], (TnaRect{5, 94, 17, 106}));
    EXPECT_EQ(r.single[O::Right - 1], (TnaRect{283, 94, 295, 106}));
    EXPECT_EQ(r.single[O::Bottom - 1], (TnaRect{144, 183, 156, 195}));
    // The two boxes of a pair meet at the middle of the edge, stacked on the sides and next to
    // each other at the top.
    EXPECT_EQ(r.first[O::Right - 1], (TnaRect{283, 88, 295, 100}));
    EXPECT_EQ(r.second[O::Right - 1], (TnaRect{283, 100, 295, 112}));
    EXPECT_EQ(r.first[O::Top - 1], (TnaRect{138, 5, 150, 17}));
    EXPECT_EQ(r.second[O::Top - 1], (TnaRect{150, 5, 162, 17}));
}

}  // namespace
