// View geometry and the display/image coordinate mapping, checked against an
// integer-matrix model of the orientation group: every orientation is a
// signed 2 x 2 matrix plus offsets taking a source pixel (x, y) to the pixel
// where it is shown.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "display/overlays/TiaShapeCoordinatesProcessing.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/pixels/iPixelsGeometry.h"

namespace {

// Integer map from (x, y) to (a*x + b*y + tx, c*x + d*y + ty). Integers keep comparisons exact,
// and the defaults give the identity, so Affine{} stands for an unturned, unmirrored picture.
struct Affine {
    std::int64_t a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    std::pair<std::int64_t, std::int64_t> Apply(std::int64_t x, std::int64_t y) const
    {
        return {a * x + b * y + tx, c * x + d * y + ty};
    }
    // The inverse of an orthogonal matrix is its transpose.
    std::pair<std::int64_t, std::int64_t> Invert(std::int64_t u, std::int64_t v) const
    {
        // The offsets come off first, because the transpose undoes only the matrix part. With
        // TurnLeft(7), (2, 3) goes to (3, 4); back again, (3, 4 - 6) = (3, -2) times the transpose
        // gives (2, 3).
        u -= tx;
        v -= ty;
        return {a * u + c * v, b * u + d * v};
    }
    // this after first
    Affine After(const Affine& first) const
    {
        // Matrix product this * first, with first's offsets sent through this matrix before its
        // own are added. The order matters: a turn and a mirror do not commute.
        Affine r;
        r.a = a * first.a + b * first.c;
        r.b = a * first.b + b * first.d;
        r.c = c * first.a + d * first.c;
        r.d = c * first.b + d * first.d;
        r.tx = a * first.tx + b * first.ty + tx;
        r.ty = c * first.tx + d * first.ty + ty;
        return r;
    }
    // Compares the offsets as well as the matrix, so two states are equal only if they put each
    // pixel in the same place.
    friend bool operator==(const Affine&, const Affine&) = default;
};

// Lets gtest print both matrices when an EXPECT_EQ on two maps fails.
std::ostream& operator<<(std::ostream& os, const Affine& m)
{
    return os << "[" << m.a << " " << m.b << "; " << m.c << " " << m.d << "] + (" << m.tx << ", " << m.ty << ")";
}

// Quarter turns and mirrors of a picture of width w and height h.
Affine TurnLeft(std::int64_t w) { return {0, 1, -1, 0, 0, w - 1}; }
// The parameter is the height before the turn, since the old rows become columns counted from the
// right. For h = 5, (x, y) goes to (4 - y, x), so (2, 3) lands on (1, 2).
Affine TurnRight(std::int64_t h) { return {0, -1, 1, 0, h - 1, 0}; }
// Takes the width of the picture being mirrored, which for a turned picture is the turned width.
Affine MirrorH(std::int64_t w) { return {-1, 0, 0, 1, w - 1, 0}; }
Affine MirrorV(std::int64_t h) { return {1, 0, 0, -1, 0, h - 1}; }

// The display the geometry's state stands for: turned first, then mirrored.
Affine ModelOf(const TnaDicomProcessingBasis& g)
{
    std::int64_t w = g.GetSourceWidth(), h = g.GetSourceHeight();
    Affine m;
    // Size of the picture as displayed so far. A quarter turn exchanges the sides, and the mirrors
    // below need the exchanged size or their offsets would be wrong.
    std::int64_t cw = w, ch = h;
    if (g.IsRotatedLeft()) {
        m = TurnLeft(w);
        std::swap(cw, ch);
    } else if (g.IsRotatedRight()) {
        m = TurnRight(h);
        std::swap(cw, ch);
    }
    // On a 7 x 5 image turned left, cw is 5: source pixel (2, 3) is turned to (3, 4) and then
    // mirrored to (4 - 3, 4) = (1, 4).
    if (g.IsFlippedHorizontal()) m = MirrorH(cw).After(m);
    if (g.IsFlippedVertical()) m = MirrorV(ch).After(m);
    return m;
}

enum class Op { Left, Right, FlipH, FlipV, R180, Reset };
const Op kOps[] = {Op::Left, Op::Right, Op::FlipH, Op::FlipV, Op::R180, Op::Reset};
const char* Name(Op op)
{
    switch (op) {
    case Op::Left: return "RotateLeft";
    case Op::Right: return "RotateRight";
    case Op::FlipH: return "FlipHorizontal";
    case Op::FlipV: return "FlipVertical";
    case Op::R180: return "Rotate180";
    case Op::Reset: return "ResetOrientation";
    }
    return "";
}

// The operation as a map of the current display (size w x h).
Affine OpModel(Op op, std::int64_t w, std::int64_t h)
{
    switch (op) {
    case Op::Left: return TurnLeft(w);
    case Op::Right: return TurnRight(h);
    case Op::FlipH: return MirrorH(w);
    case Op::FlipV: return MirrorV(h);
    case Op::R180: return MirrorH(w).After(MirrorV(h));
    // Resetting is not a map of the current display: it discards what was there. The caller
    // therefore expects the identity outright instead of composing this result with the earlier
    // state.
    case Op::Reset: return {};
    }
    return {};
}

// Runs the real operation that OpModel describes. A new Op needs a case in both, and an entry in
// kOps, to be covered.
void Apply(TnaDicomProcessingBasis& g, Op op)
{
    switch (op) {
    case Op::Left: g.RotateLeft(); break;
    case Op::Right: g.RotateRight(); break;
    case Op::FlipH: g.FlipHorizontal(); break;
    case Op::FlipV: g.FlipVertical(); break;
    case Op::R180: g.Rotate180(); break;
    case Op::Reset: g.ResetOrientation(); break;
    }
}

using StateKey = std::tuple<bool, bool, bool, bool>;  // left, right, H, V
// Holds the four orientation flags alone. Size, pan and zoom stay out, so geometries that differ
// only in those count as the same state in the search below.
StateKey KeyOf(const TnaDicomProcessingBasis& g)
{
    return {g.IsRotatedLeft(), g.IsRotatedRight(), g.IsFlippedHorizontal(), g.IsFlippedVertical()};
}
std::string Describe(const StateKey& k)
{
    auto [l, r, h, v] = k;
    std::string s = l ? "left" : r ? "right" : "none";
    s += h ? " H" : "";
    s += v ? " V" : "";
    return s;
}

// Every reachable state of a 7 x 5 image, each with a geometry in that state.
std::map<StateKey, TnaDicomProcessingUsual> ReachableStates()
{
    // Explores from the untouched image by applying each operation to each newly found state. A
    // state is queued only when its key is new to the map, so the search ends: four flags allow at
    // most 16 keys.
    std::map<StateKey, TnaDicomProcessingUsual> states;
    std::vector<TnaDicomProcessingUsual> queue{TnaDicomProcessingUsual(7, 5, false)};
    // The start goes into the map before the loop; otherwise the first operation leading back to
    // it would queue it a second time.
    states.emplace(KeyOf(queue[0]), queue[0]);
    while (!queue.empty()) {
        // A copy, not a reference, because pop_back destroys the element on the next line.
        TnaDicomProcessingUsual g = queue.back();
        queue.pop_back();
        for (Op op : kOps) {
            TnaDicomProcessingUsual next = g;
            Apply(next, op);
            if (states.emplace(KeyOf(next), next).second) queue.push_back(next);
        }
    }
    return states;
}

// Pixel geometry with plain public fields. The coordinate mapper is given its address, so a test
// can alter a field after building the mapper and see the change in the next call.
class FakeBuffer : public iPixelsGeometry {
public:
    TnaRect rect;
    float zoom = 1.0f;
    std::int32_t width = 0, height = 0;
    bool left = false, right = false, columns = false, rows = false;

    // Takes the displayed width and height, already exchanged for a turned image, not the source
    // size. The rectangle is likewise in displayed pixels.
    static FakeBuffer From(const TnaDicomProcessingBasis& g, TnaRect r, float z)
    {
        FakeBuffer b;
        b.rect = r;
        b.zoom = z;
        b.width = g.GetCurrentWidth();
        b.height = g.GetCurrentHeight();
        b.left = g.IsRotatedLeft();
        b.right = g.IsRotatedRight();
        b.columns = g.IsFlippedHorizontal();
        b.rows = g.IsFlippedVertical();
        return b;
    }
    TnaRect GetRect() const override { return rect; }
    float GetZoom() const override { return zoom; }
    std::int32_t GetWidth() const override { return width; }
    std::int32_t GetHeight() const override { return height; }
    bool IsRotatedLeft() const override { return left; }
    bool IsRotatedRight() const override { return right; }
    bool IsColumnsFlipped() const override { return columns; }
    bool IsRowsFlipped() const override { return rows; }
};

// Cuts toward zero, so -0.5 becomes 0 and -1.7 becomes -1; this is not a floor. The expected
// values are worked out in long double to keep rounding out of the comparison.
std::int64_t Trunc(long double v) { return static_cast<std::int64_t>(v); }

}  // namespace

TEST(TnaDicomProcessingOrientation, EveryReachableStateAgainstTheMatrixModel)
{
    // The search must find exactly these twelve keys: a missing one means an operation no longer
    // reaches it, and an extra one means a new combination of flags has appeared.
    auto states = ReachableStates();
    // The canonical forms (four unturned, three per turn) and the turned forms
    // with both mirrors; never both turns.
    std::set<StateKey> expected;
    for (int h = 0; h < 2; ++h)
        for (int v = 0; v < 2; ++v) {
            expected.insert({false, false, h, v});
            expected.insert({true, false, h, v});
            expected.insert({false, true, h, v});
        }
    std::set<StateKey> reached;
    for (auto& [key, g] : states) reached.insert(key);
    EXPECT_EQ(reached, expected);

    for (auto& [key, start] : states) {
        for (Op op : kOps) {
            TnaDicomProcessingUsual g = start;
            // (2, 3) lies inside the image both as 7 x 5 and as 5 x 7 and has unequal coordinates,
            // so an exchange of x and y shows up.
            g.SetPan(2, 3);
            // The model and the operation's map are taken before Apply, because the map needs the
            // size of the display as it was before the operation changes it.
            Affine before = ModelOf(g);
            Affine opModel = OpModel(op, g.GetCurrentWidth(), g.GetCurrentHeight());
            Apply(g, op);
            SCOPED_TRACE(Describe(key) + " then " + Name(op) + " gives " + Describe(KeyOf(g)));
            EXPECT_FALSE(g.IsRotatedLeft() && g.IsRotatedRight());
            Affine after = op == Op::Reset ? Affine{} : opModel.After(before);
            EXPECT_EQ(ModelOf(g), after);
            bool turned = g.IsTurned();
            EXPECT_EQ(g.GetCurrentWidth(), turned ? 5 : 7);
            EXPECT_EQ(g.GetCurrentHeight(), turned ? 7 : 5);
            // The pan centre moves like a pixel of the picture: a left turn of the unturned 7-wide
            // image takes (2, 3) to (3, 4). Reset has no such map, so its pan is not compared
            // here.
            if (op != Op::Reset) {
                auto [px, py] = opModel.Apply(2, 3);
                EXPECT_EQ(g.GetPanX(), px);
                EXPECT_EQ(g.GetPanY(), py);
            }
            // A turn from an unturned or single-mirror state lands in the
            // canonical table: never a turn with both mirrors.
            if (op == Op::Left || op == Op::Right) {
                EXPECT_FALSE(turned && g.IsFlippedHorizontal() && g.IsFlippedVertical());
            }
        }
    }
}

TEST(TnaDicomProcessingOrientation, CanonicalTable)
{
    // state before -> after left turn, after right turn; (turn, H, V), turn 0 none, 1 left, 2 right
    struct S {
        int turn;
        bool h, v;
    };
    // Different flags can show the same picture: a left turn with both mirrors equals a plain
    // right turn. The matrix test cannot tell these apart, so this table fixes the exact flags. In
    // the second row, V then a left turn takes (2, 3) of a 7 x 5 image to (2, 1) and then (1, 4),
    // the same place as left with H.
    struct Row {
        S before, left, right;
    } rows[] = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 1}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 0}, {1, 0, 1}, {2, 0, 1}},
        {{0, 1, 1}, {2, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {0, 0, 0}, {0, 1, 1}}, {{2, 0, 1}, {0, 1, 0}, {0, 0, 1}},
        {{2, 1, 0}, {0, 0, 1}, {0, 1, 0}}, {{2, 1, 1}, {0, 1, 1}, {0, 0, 0}}, {{1, 0, 0}, {0, 1, 1}, {0, 0, 0}},
        {{1, 0, 1}, {0, 0, 1}, {0, 1, 0}}, {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 1, 1}, {0, 0, 0}, {0, 1, 1}},
    };
    auto states = ReachableStates();
    for (const Row& row : rows) {
        // at() throws if the state was not reached, so a gap in the search ends the test instead
        // of comparing against a default geometry.
        const auto& start = states.at({row.before.turn == 1, row.before.turn == 2, row.before.h, row.before.v});
        for (int dir = 0; dir < 2; ++dir) {
            TnaDicomProcessingUsual g = start;
            dir == 0 ? g.RotateLeft() : g.RotateRight();
            const S& want = dir == 0 ? row.left : row.right;
            EXPECT_EQ(KeyOf(g), StateKey(want.turn == 1, want.turn == 2, want.h, want.v))
                << Describe(KeyOf(start)) << (dir == 0 ? " left" : " right");
        }
    }
}

TEST(TnaDicomProcessingOrientation, CopyStateFrom)
{
    for (auto& [key, source] : ReachableStates()) {
        // Each copied property is given a value unlike the one the receivers start with or are set
        // to, so that a property left uncopied is noticed.
        TnaDicomProcessingUsual other = source;
        other.SetPan(4, 1);
        other.SetZoom(2.5f);
        other.SetInvert(true);
        other.SetLungCADVisible(true);
        other.SetFitMode(3);

        TnaDicomProcessingUsual usual(7, 5, false);
        usual.SetPan(0, 0);
        usual.CopyStateFrom(&other);
        // An axial MPR geometry of the same source size. It takes the same orientation, zoom,
        // invert, CAD visibility and fit mode as the ordinary view, but keeps its own pan, as the
        // checks after the loop require.
        TnaDicomProcessingMPR mpr(7, 5, 1.0f, 1.0f, true);
        mpr.SetPan(0, 0);
        mpr.CopyStateFrom(&other);
        for (TnaDicomProcessingBasis* g : {static_cast<TnaDicomProcessingBasis*>(&usual),
                                           static_cast<TnaDicomProcessingBasis*>(&mpr)}) {
            SCOPED_TRACE(Describe(key));
            EXPECT_EQ(KeyOf(*g), key);
            EXPECT_EQ(ModelOf(*g), ModelOf(other));
            EXPECT_EQ(g->GetCurrentWidth(), other.GetCurrentWidth());
            EXPECT_EQ(g->GetCurrentHeight(), other.GetCurrentHeight());
            EXPECT_EQ(g->GetZoom(), 2.5f);
            EXPECT_TRUE(g->GetInvert());
            EXPECT_TRUE(g->IsLungCADVisible());
            EXPECT_EQ(g->GetFitMode(), 3);
        }
        EXPECT_EQ(usual.GetPanX(), 4);  // the ordinary view takes the pan too
        EXPECT_EQ(usual.GetPanY(), 1);
        EXPECT_EQ(mpr.GetPanX(), 0);
        EXPECT_EQ(mpr.GetPanY(), 0);
    }
    TnaDicomProcessingUsual g(7, 5, false);
    // A null source is accepted and leaves the size as it was.
    g.CopyStateFrom(nullptr);
    EXPECT_EQ(g.GetCurrentWidth(), 7);
}

TEST(TnaDicomProcessingOrientation, WorkedPanCases)
{
    TnaDicomProcessingUsual g(512, 512, false);
    g.SetPan(100, 256);
    g.FlipHorizontal();
    // The mirror on a 512-wide display gives 511 - 100 = 411, and the second flip brings back 100.
    EXPECT_EQ(g.GetPanX(), 411);
    g.FlipHorizontal();
    EXPECT_EQ(g.GetPanX(), 100);

    TnaDicomProcessingUsual wide(512, 256, false);
    wide.SetPan(100, 50);
    // Copied before the left turn, so that both turns start from the same pan (100, 50).
    TnaDicomProcessingUsual copy = wide;
    wide.RotateLeft();
    EXPECT_EQ(wide.GetCurrentWidth(), 256);
    EXPECT_EQ(wide.GetCurrentHeight(), 512);
    // The left turn takes (x, y) to (y, 511 - x), hence (50, 411). The right turn below takes it
    // to (255 - y, x), hence (205, 100).
    EXPECT_EQ(wide.GetPanX(), 50);
    EXPECT_EQ(wide.GetPanY(), 411);
    copy.RotateRight();
    EXPECT_EQ(copy.GetPanX(), 205);
    EXPECT_EQ(copy.GetPanY(), 100);

    for (auto& [key, start] : ReachableStates()) {
        TnaDicomProcessingUsual a = start, b = start;
        a.SetPan(1, 4);
        b.SetPan(1, 4);
        // Four left turns, or a left and a right, must give back the same picture and pan, though
        // not the same flags: left with both mirrors comes back as a plain right turn. Hence the
        // comparison of models and not of keys.
        for (int i = 0; i < 4; ++i) a.RotateLeft();
        b.RotateLeft();
        b.RotateRight();
        for (auto* g : {&a, &b}) {
            EXPECT_EQ(ModelOf(*g), ModelOf(start)) << Describe(key);
            EXPECT_EQ(g->GetPanX(), 1);
            EXPECT_EQ(g->GetPanY(), 4);
        }
    }
}

// The coordinate mapping for every reachable state against the model.
TEST(TiaShapeCoordinatesProcessing, EveryReachableStateAgainstTheMatrixModel)
{
    // The visible part starts at (1, 2), not at the origin, so a mapping that forgets the offset
    // or exchanges left and top fails.
    const TnaRect rect{1, 2, 5, 6};
    struct Scale {
        // The scales are whole numbers, so each image pixel starts on a canvas pixel and the way
        // back is exact. Below zoom 1 several image pixels would share one canvas pixel and no
        // round trip could hold.
        float zoom, aspect;
    } roundTrips[] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {1.0f, 10.0f}, {2.0f, 10.0f}};
    for (auto& [key, g] : ReachableStates()) {
        SCOPED_TRACE(Describe(key));
        Affine model = ModelOf(g);
        bool turned = g.IsTurned();
        for (const Scale& s : roundTrips) {
            FakeBuffer buffer = FakeBuffer::From(g, rect, s.zoom);
            TiaShapeCoordinatesProcessing map(&buffer, s.aspect);
            // The aspect stretches the source rows, which run down the canvas when unturned and
            // across it when turned.
            long double sx = turned ? s.aspect : 1.0f, sy = turned ? 1.0f : s.aspect;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 7; ++c) {
                    // Pixels left of or above the visible part are tested too and get negative
                    // canvas positions. Unturned, pixel (0, 0) at zoom 2 and aspect 10 goes to ((0
                    // - 1) * 2, (0 - 2) * 20) = (-2, -40).
                    auto [u, v] = model.Apply(c, r);
                    TnaPoint canvas = map.ImageToCanvas(c, r);
                    ASSERT_EQ(canvas, (TnaPoint{std::int32_t(Trunc((u - rect.Left) * (long double)s.zoom * sx)),
                                                std::int32_t(Trunc((v - rect.Top) * (long double)s.zoom * sy))}))
                        << c << "," << r << " zoom " << s.zoom << " aspect " << s.aspect;
                    ASSERT_EQ(map.CanvasToImage(canvas.X, canvas.Y), (TnaPoint{c, r}))
                        << c << "," << r << " zoom " << s.zoom << " aspect " << s.aspect;
                }
        }
        // Canvas to image at a fitting zoom.
        const float zoom = 0.5859375f;
        FakeBuffer buffer = FakeBuffer::From(g, rect, zoom);
        TiaShapeCoordinatesProcessing map(&buffer, 1.0f);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // The quotient is cut before the offset is added. For x = 5, 5 / 0.5859375 = 8.53
                // gives 8, plus 1 is 9, past the 7-wide image: the mapping is expected not to
                // clamp to the image.
                std::int64_t u = Trunc(x / (long double)zoom) + rect.Left;
                std::int64_t v = Trunc(y / (long double)zoom) + rect.Top;
                auto [c, r] = model.Invert(u, v);
                ASSERT_EQ(map.CanvasToImage(x, y), (TnaPoint{std::int32_t(c), std::int32_t(r)})) << x << "," << y;
            }
        // Drag deltas: the inverse matrix, divided by the zoom, never 0 from a non-zero move.
        for (float z : {1.0f, 4.0f, 0.5f}) {
            FakeBuffer b = FakeBuffer::From(g, rect, z);
            TiaShapeCoordinatesProcessing m(&b, 10.0f);
            // A drag is a difference of two points, so the offsets cancel and only the matrix
            // counts. The mapper has aspect 10 here, yet the expected delta uses the zoom alone.
            Affine linear = model;
            linear.tx = linear.ty = 0;
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -5; dx <= 5; ++dx) {
                    auto [ix, iy] = linear.Invert(dx, dy);
                    auto scale = [&](std::int64_t value) {
                        // At zoom 4 a move of 3 gives 0.75, cut to 0 and raised to 1, and -3 gives
                        // -1. At zoom 0.5 a move of 3 gives 6. A zero move stays 0.
                        std::int64_t t = Trunc(value / (long double)z);
                        if (t == 0 && value != 0) t = value > 0 ? 1 : -1;
                        return std::int32_t(t);
                    };
                    ASSERT_EQ(m.CanvasDeltaToImage(dx, dy), (TnaPoint{scale(ix), scale(iy)}))
                        << dx << "," << dy << " zoom " << z;
                }
        }
    }
}

TEST(TiaShapeCoordinatesProcessing, WorkedCases)
{
    FakeBuffer b;
    b.width = b.height = 512;
    b.zoom = 2.0f;
    b.rect = {156, 181, 356, 331};
    TiaShapeCoordinatesProcessing map(&b, 1.0f);
    // 10 / 2 + 156 = 161 and 20 / 2 + 181 = 191.
    EXPECT_EQ(map.CanvasToImage(10, 20), (TnaPoint{161, 191}));
    EXPECT_EQ(map.ImageToCanvas(161, 191), (TnaPoint{10, 20}));
    // Changed after the mapper was built, so the mapper must read the flags at each call. The
    // column is now counted from the right: 511 - 161 = 350.
    b.columns = true;
    EXPECT_EQ(map.CanvasToImage(10, 20), (TnaPoint{350, 191}));

    FakeBuffer left;
    left.width = left.height = 512;
    left.left = true;
    left.rect = {0, 0, 512, 512};
    TiaShapeCoordinatesProcessing leftMap(&left, 1.0f);
    // A left turn shows source (x, y) at (y, 511 - x), so canvas (10, 20) comes from y = 10 and x
    // = 511 - 20 = 491.
    EXPECT_EQ(leftMap.CanvasToImage(10, 20), (TnaPoint{491, 10}));
    EXPECT_EQ(leftMap.ImageToCanvas(491, 10), (TnaPoint{10, 20}));

    FakeBuffer z4;
    z4.width = z4.height = 512;
    z4.zoom = 4.0f;
    // 1 / 4 and -2 / 4 would both be cut to 0; each is raised to one pixel in its own direction.
    EXPECT_EQ(TiaShapeCoordinatesProcessing(&z4, 1.0f).CanvasDeltaToImage(1, -2), (TnaPoint{1, -1}));
    FakeBuffer right;
    right.width = right.height = 512;
    right.right = true;
    EXPECT_EQ(TiaShapeCoordinatesProcessing(&right, 1.0f).CanvasDeltaToImage(3, 5), (TnaPoint{5, -3}));

    FakeBuffer mpr;
    mpr.width = 512;
    mpr.height = 60;
    TiaShapeCoordinatesProcessing mprMap(&mpr, 10.0f);
    // Canvas row 95 falls inside plane row 9, which covers 90 to 99. The way back gives the first
    // canvas row of that plane row, 90, and not 95.
    EXPECT_EQ(mprMap.CanvasToImage(0, 95).Y, 9);
    EXPECT_EQ(mprMap.ImageToCanvas(0, 9).Y, 90);
    // Turned, the plane's rows run across the canvas: the aspect scales x.
    mpr.left = true;
    mpr.width = 60;
    mpr.height = 512;
    EXPECT_EQ(mprMap.CanvasToImage(95, 0), (TnaPoint{511, 9}));
    EXPECT_EQ(mprMap.ImageToCanvas(511, 9), (TnaPoint{90, 0}));
}

// ---- zoom, fit and the visible rectangle ----

namespace {

// Brute force: the largest even count of image pixels the canvas holds, and
// among all placements of that many inside the image the one whose start is
// nearest the pan centre minus half the count.
void ReferenceInterval(std::int32_t canvas, std::int32_t size, long double pixel, std::int32_t pan,
                       std::int32_t& low, std::int32_t& high, std::int32_t& newPan)
{
    // The image fits along this axis: all of it is shown and the pan goes to the middle, rounded
    // down, so 7 gives 3 and 1 gives 0.
    if (!(canvas < size * pixel)) {
        low = 0;
        high = size;
        newPan = size / 2;
        return;
    }
    // The small allowance keeps rounding in the product from losing a pair of pixels that fits
    // exactly. A canvas of 99 at zoom 2 holds 49.5 pixels, so n ends at 48.
    std::int64_t n = 0;
    while ((n + 2) * pixel <= canvas + 1e-9L && n + 2 <= size) n += 2;
    // Start 0 is valid for any n. For canvas 400, size 512, zoom 2 and pan 10, n is 200 and the
    // wanted start is -90, so 0 is nearest: the interval is 0 to 200 and the pan moves to 100.
    std::int64_t want = pan - n / 2, best = 0;
    for (std::int64_t start = 0; start + n <= size; ++start)
        if (std::llabs(start - want) < std::llabs(best - want)) best = start;
    low = std::int32_t(best);
    high = std::int32_t(best + n);
    newPan = std::int32_t(best + n / 2);
}

}  // namespace

TEST(TnaDicomProcessingZoom, ClampsAndFitModes)
{
    TnaDicomProcessingUsual g(512, 512, false);
    struct Z {
        float in, out;
    } zooms[] = {{0.05f, 0.1f}, {25.0f, 10.0f}, {NAN, 0.1f}, {2.0f, 2.0f}, {-1.0f, 0.1f}, {INFINITY, 10.0f}};
    for (const Z& z : zooms) {
        g.SetZoom(z.in);
        EXPECT_EQ(g.GetZoom(), z.out) << z.in;
    }

    TnaDicomProcessingUsual fit(512, 512, false);
    EXPECT_EQ(fit.GetFitMode(), 1);
    int events = 0;
    fit.SetOnZoomChanged([&](TnaDicomProcessingBasis* sender) {
        EXPECT_EQ(sender, &fit);
        ++events;
    });
    // GetVisibleRect does more than read: in a fitting mode it stores the zoom, and it rewrites
    // the pan. So it has to run before the zoom and pan are checked. Here the height decides: 300
    // / 512 = 0.5859375.
    EXPECT_EQ(fit.GetVisibleRect(400, 300), (TnaRect{0, 0, 512, 512}));
    EXPECT_EQ(fit.GetZoom(), 0.5859375f);
    EXPECT_EQ(fit.GetPanX(), 256);
    EXPECT_EQ(fit.GetPanY(), 256);
    EXPECT_EQ(events, 1);
    fit.GetVisibleRect(400, 300);  // the same zoom again: no event
    EXPECT_EQ(events, 1);

    // Fitting must be off, or the next GetVisibleRect would replace the zoom of 2. The canvas then
    // holds 200 x 150 pixels, centred on (256, 256).
    fit.SetFitMode(0);
    fit.SetZoom(2.0f);
    fit.SetPan(256, 256);
    EXPECT_EQ(fit.GetVisibleRect(400, 300), (TnaRect{156, 181, 356, 331}));
    EXPECT_EQ(fit.GetPanX(), 256);
    EXPECT_EQ(fit.GetPanY(), 256);
    fit.SetPan(10, 256);
    EXPECT_EQ(fit.GetVisibleRect(400, 300), (TnaRect{0, 181, 200, 331}));
    EXPECT_EQ(fit.GetPanX(), 100);

    struct Mode {
        std::int32_t mode;
        // Together with the cases around it: mode 1 only shrinks, mode 2 only enlarges, mode 3
        // does both. The enlarging zoom is the smaller ratio, 800 / 256 = 3.125.
        float zoom;
    } modes[] = {{1, 1.0f}, {2, 3.125f}, {3, 3.125f}};
    for (const Mode& m : modes) {
        TnaDicomProcessingUsual small(256, 256, false);
        small.SetFitMode(m.mode);
        small.GetVisibleRect(1000, 800);
        EXPECT_EQ(small.GetZoom(), m.zoom) << m.mode;
    }
    TnaDicomProcessingUsual always(256, 256, true);
    EXPECT_EQ(always.GetFitMode(), 3);
    TnaDicomProcessingUsual big(1024, 1024, false);
    big.SetFitMode(2);
    big.GetVisibleRect(400, 300);
    EXPECT_EQ(big.GetZoom(), 1.0f);  // never shrunk
    // A turned image fits with its sides exchanged.
    TnaDicomProcessingUsual tall(200, 400, false);
    tall.SetFitMode(3);
    tall.RotateLeft();
    // Turned, the image is 400 x 200, and the smaller of 800 / 400 and 100 / 200 is 0.5. With the
    // sides left unexchanged the result would be 100 / 400 = 0.25.
    tall.GetVisibleRect(800, 100);
    EXPECT_EQ(tall.GetZoom(), 0.5f);
    // Fitting below the limit stores the limit, and fires once.
    TnaDicomProcessingUsual huge(100000, 100000, false);
    huge.SetFitMode(3);
    int hugeEvents = 0;
    huge.SetOnZoomChanged([&](TnaDicomProcessingBasis*) { ++hugeEvents; });
    // The fit asks for 100 / 100000 = 0.001, stored as 0.1. Comparing the unlimited value with the
    // stored one would report a change on each call.
    huge.GetVisibleRect(100, 100);
    huge.GetVisibleRect(100, 100);
    EXPECT_EQ(huge.GetZoom(), 0.1f);
    EXPECT_EQ(hugeEvents, 1);
}

TEST(TnaDicomProcessingZoom, VisibleRectAgainstBruteForce)
{
    const float zooms[] = {0.1f, 0.5859375f, 1.0f, 1.5f, 2.0f, 3.3f, 10.0f};
    const std::int32_t sizes[][2] = {{512, 512}, {7, 5}, {513, 301}, {1, 1}};
    const std::int32_t canvases[] = {0, 1, 3, 99, 100, 401, 1023};
    // Includes centres outside the images on both sides, which must be pulled back in. The canvas
    // sizes include 0, where the visible interval is empty.
    const std::int32_t pans[] = {-50, 0, 3, 150, 256, 600};
    for (auto& size : sizes)
        for (float zoom : zooms)
            for (std::int32_t cw : canvases)
                for (std::int32_t ch : {0, 7, 300, 777})
                    for (std::int32_t px : pans) {
                        // Tied to px but different from it, so that mixing up the two axes shows.
                        std::int32_t py = px / 2 + 1;
                        TnaDicomProcessingUsual g(size[0], size[1], false);
                        g.SetFitMode(0);
                        g.SetZoom(zoom);
                        g.SetPan(px, py);
                        TnaRect got = g.GetVisibleRect(cw, ch);
                        TnaRect want;
                        std::int32_t wantPx, wantPy;
                        ReferenceInterval(cw, size[0], zoom, px, want.Left, want.Right, wantPx);
                        ReferenceInterval(ch, size[1], zoom, py, want.Top, want.Bottom, wantPy);
                        ASSERT_EQ(got, want) << size[0] << "x" << size[1] << " zoom " << zoom << " canvas " << cw
                                             << "x" << ch << " pan " << px << "," << py;
                        ASSERT_EQ(g.GetPanX(), wantPx);
                        ASSERT_EQ(g.GetPanY(), wantPy);
                    }
}

TEST(TnaDicomProcessingMPR, AspectAndTurnedPlanes)
{
    struct A {
        float rowSpacing, columnSpacing;
        bool axial;
        // The aspect is row spacing over column spacing, 5 / 0.5 = 10. A row spacing of 0 acts as
        // 1, giving 1 / 0.5 = 2; axial planes, negative spacings and NaN give 1.
        float aspect;
    } aspects[] = {{5.0f, 0.5f, false, 10.0f}, {0.0f, 0.5f, false, 2.0f}, {5.0f, 0.5f, true, 1.0f},
                   {0.0f, 0.0f, false, 1.0f}, {-5.0f, 0.5f, false, 1.0f}, {NAN, 1.0f, false, 1.0f}};
    for (const A& a : aspects) {
        TnaDicomProcessingMPR g(100, 20, a.rowSpacing, a.columnSpacing, a.axial);
        EXPECT_EQ(g.GetAspect(), a.aspect) << a.rowSpacing << " " << a.columnSpacing;
        EXPECT_EQ(g.GetFitMode(), 0);
    }

    TnaDicomProcessingMPR g(100, 20, 5.0f, 0.5f, false);  // aspect 10: rows 200 canvas pixels
    EXPECT_EQ(g.GetZoomedSourceHeight(), 200);
    EXPECT_EQ(g.GetZoomedSourceWidth(), 100);
    g.SetZoom(2.0f);
    // At zoom 2 and aspect 10 a plane row takes 20 canvas pixels. The visible count is kept even,
    // so four rows are returned, 8 to 12 around the pan; across, 100 / 2 = 50 columns run from 25
    // to 75.
    g.SetPan(50, 10);
    // Unturned the rows run down: a 100-pixel-high canvas shows 5 rows.
    EXPECT_EQ(g.GetVisibleRect(100, 100), (TnaRect{25, 8, 75, 12}));
    g.SetPan(50, 10);
    g.Pan(0, 40);  // 40 canvas pixels = 4 plane pixels at aspect 10, halved by the zoom
    EXPECT_EQ(g.GetPanY(), 12);
    // Turned, the rows run across: the aspect scales the horizontal axis.
    g.SetZoom(1.0f);
    g.RotateLeft();
    EXPECT_EQ(g.GetCurrentWidth(), 20);
    // The zoomed source sizes follow the untouched source, so the turn leaves the height at 20 *
    // 10 = 200.
    EXPECT_EQ(g.GetZoomedSourceHeight(), 200);
    g.SetPan(10, 50);
    // Across, 100 / 10 = 10 rows around pan 10 give 5 to 15; down, the 100 columns fit whole. On
    // the 300-wide canvas below, all 20 rows fit, since they need only 200.
    EXPECT_EQ(g.GetVisibleRect(100, 1000), (TnaRect{5, 0, 15, 100}));
    EXPECT_EQ(g.GetVisibleRect(300, 1000), (TnaRect{0, 0, 20, 100}));
    g.SetPan(10, 50);
    // Only the horizontal move is divided by the aspect now: 40 / 10 = 4, while 7 is added as it
    // is.
    g.Pan(40, 7);
    EXPECT_EQ(g.GetPanX(), 14);
    EXPECT_EQ(g.GetPanY(), 57);
    // Never fits, whatever the fit mode.
    g.SetFitMode(3);
    g.GetVisibleRect(10, 10);
    EXPECT_EQ(g.GetZoom(), 1.0f);
}

TEST(TnaDicomProcessingBasis, ResetAndSizes)
{
    TnaDicomProcessingUsual g(512, 256, false);
    g.SetZoom(3.0f);
    g.SetInvert(true);
    g.SetLungCADVisible(true);
    g.RotateRight();
    g.FlipVertical();
    // 512 * 3 and 256 * 3, in source order despite the right turn.
    EXPECT_EQ(g.GetZoomedSourceWidth(), 1536);
    EXPECT_EQ(g.GetZoomedSourceHeight(), 768);
    // Reset centres the pan in the unturned image and sets the fit mode to 0, not back to the 1
    // that the constructor gave.
    g.Reset();
    EXPECT_EQ(KeyOf(g), StateKey(false, false, false, false));
    EXPECT_EQ(g.GetPanX(), 256);
    EXPECT_EQ(g.GetPanY(), 128);
    EXPECT_EQ(g.GetZoom(), 1.0f);
    EXPECT_FALSE(g.GetInvert());
    EXPECT_FALSE(g.IsLungCADVisible());
    EXPECT_EQ(g.GetFitMode(), 0);
    g.SetHeight(40);
    EXPECT_EQ(g.GetSourceHeight(), 40);
    EXPECT_EQ(g.GetCurrentHeight(), 40);
    // The pan is not limited here: 128 + 9 = 137 is kept although the height is now 40. Limiting
    // happens in GetVisibleRect.
    g.Pan(-7, 9);
    EXPECT_EQ(g.GetPanX(), 249);
    EXPECT_EQ(g.GetPanY(), 137);
    g.SetZoom(0.5859375f);
    g.Pan(1, 1);
    EXPECT_EQ(g.GetPanX(), 250);  // trunc(249 + 1.7066)
}
