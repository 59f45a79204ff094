/*
 * Works out which patient letter belongs at which canvas edge and draws its glyph there. Draw runs
 * the steps in order: FromCosines finds the edges for the image as stored, ForDisplay moves them
 * with the frame's turn and mirrors, PlaceSlots groups the letters by edge, and ComputeRects gives
 * the pixel positions. Edge 0 means that a letter is not shown, and the steps pass it through
 * unchanged. The steps share no state beyond the values handed on.
 */
#include "display/view/TnaLabelsOrientation.h"

#include <cmath>
#include <memory>

#include "display/canvas/TabCanvasBasis.h"
#include "display/pixels/iPixelsGeometry.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

std::unique_ptr<TnaLabelsOrientation>& Global()
{
    static std::unique_ptr<TnaLabelsOrientation> instance;
    return instance;
}

using P = TnaLabelsOrientation;

// Two steps round the edges, numbered clockwise from 1: Top 1 gives 3 and Left 4 gives 2.
std::int32_t Opposite(std::int32_t edge) { return edge == 0 ? 0 : (edge + 1) % 4 + 1; }
std::int32_t CounterClockwise(std::int32_t e) { return e == 1 ? 4 : e == 2 ? 1 : e == 3 ? 2 : e == 4 ? 3 : 0; }
std::int32_t Clockwise(std::int32_t e) { return e == 1 ? 2 : e == 2 ? 3 : e == 3 ? 4 : e == 4 ? 1 : 0; }
std::int32_t MirrorLeftRight(std::int32_t e) { return e == 2 ? 4 : e == 4 ? 2 : e; }
std::int32_t MirrorTopBottom(std::int32_t e) { return e == 1 ? 3 : e == 3 ? 1 : e; }

// -1, 0 or +1 for each component of the normalised vector.
void Signs(const float* v, int out[3])
{
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    for (int i = 0; i < 3; ++i) {
        // A vector of zero or non-finite length gives no signs at all.
        const double c = len > 0 && std::isfinite(len) ? v[i] / len : 0.0;
        // At 45 degrees between two axes both components are 0.707 and both count; at 30 degrees,
        // 0.866 and 0.5, only the larger does. Three can never pass together, as their squares
        // would add up to more than 1.
        out[i] = c > 0.6 ? 1 : c < -0.6 ? -1 : 0;
    }
}

}  // namespace

TnaLabelsOrientation::TnaLabelsOrientation() = default;
TnaLabelsOrientation::~TnaLabelsOrientation() = default;

TnaLabelsOrientation* TnaLabelsOrientation::Instance()
{
    if (!Global()) Global() = std::make_unique<TnaLabelsOrientation>();
    return Global().get();
}
// Pointers taken from Instance are dead after this; the next Instance call builds a new object.
void TnaLabelsOrientation::Destroy() { Global().reset(); }
bool TnaLabelsOrientation::Exists() { return Global() != nullptr; }

const char* TnaLabelsOrientation::GlyphName(std::int32_t letter)
{
    // The order must follow the Letter enum, whose values are the indices.
    static const char* names[] = {"L_ORIGINAL", "R_ORIGINAL", "H_ORIGINAL", "F_ORIGINAL", "A_ORIGINAL", "P_ORIGINAL"};
    return letter >= 0 && letter < LetterCount ? names[letter] : "";
}

TnaLabelsOrientation::Positions TnaLabelsOrientation::FromCosines(const float o[6])
{
    Positions p{};
    const bool rowZero = o[0] == 0 && o[1] == 0 && o[2] == 0;
    const bool columnZero = o[3] == 0 && o[4] == 0 && o[5] == 0;
    if (rowZero || columnZero) return p;
    int row[3], column[3];
    Signs(o, row);
    Signs(o + 3, column);
    auto pair = [&](int sign, Letter first, Letter second, std::int32_t plusFirst, std::int32_t plusSecond) {
        if (sign > 0) {
            p[first] = plusFirst;
            p[second] = plusSecond;
        } else if (sign < 0) {
            p[first] = plusSecond;
            p[second] = plusFirst;
        }
    };
    // Patient axes grow towards left, back and head. A row along +x and a column along +y thus put
    // L at the right, R at the left, A at the top and P at the bottom.
    pair(row[0], L, R, Right, Left);
    pair(row[1], A, P, Left, Right);
    pair(row[2], H, F, Right, Left);
    // When row and column both mark the same axis, these later calls overwrite the row's edges, so
    // each letter keeps one place.
    pair(column[0], L, R, Bottom, Top);
    pair(column[1], A, P, Top, Bottom);
    pair(column[2], H, F, Bottom, Top);
    return p;
}

TnaLabelsOrientation::Positions TnaLabelsOrientation::ForDisplay(Positions p, bool left, bool right, bool h, bool v)
{
    auto apply = [&](auto f) {
        for (std::int32_t& e : p) e = f(e);
    };
    if (!left && !right) {
        if (v) apply(MirrorTopBottom);
        if (h) apply(MirrorLeftRight);
        return p;
    }
    // Both mirrors together are a half turn, so a turn with both equals the opposite turn with
    // none.
    const bool both = h && v, none = !h && !v;
    if ((left && none) || (right && both)) apply(CounterClockwise);
    else if ((left && v && !h) || (right && h && !v)) {
        // A right turn then a left-right mirror equals a left turn then a top-bottom one: Top ends
        // at Left either way.
        apply(CounterClockwise);
        apply(MirrorTopBottom);
    } else if ((left && h && !v) || (right && v && !h)) {
        apply(CounterClockwise);
        apply(MirrorLeftRight);
    } else {
        // What remains is a right turn alone, or a left turn with both mirrors.
        apply(Clockwise);
    }
    return p;
}

TnaLabelsOrientation::Slots TnaLabelsOrientation::PlaceSlots(const Positions& p)
{
    Slots s;
    for (auto& edge : s) edge = {-1, -1};
    // L/R always take the first slots.
    if (p[L] != 0) {
        s[std::size_t(p[L] - 1)][0] = L;
        s[std::size_t(Opposite(p[L]) - 1)][0] = R;
    }
    for (auto [first, second] : {std::pair{H, F}, std::pair{A, P}}) {
        const std::int32_t e = p[first];
        if (e == 0) continue;
        // Pairs fill opposite edges together, so testing one edge answers for both. FromCosines
        // marks at most two axes per direction, so two slots are enough.
        const std::size_t slot = s[std::size_t(e - 1)][0] == -1 ? 0 : 1;
        s[std::size_t(e - 1)][slot] = first;
        s[std::size_t(Opposite(e) - 1)][slot] = second;
    }
    return s;
}

TnaLabelsOrientation::Rects TnaLabelsOrientation::ComputeRects(std::int32_t w, std::int32_t h)
{
    // Each cell is 12 by 12 pixels, 5 from the border. On a canvas 512 wide a single top letter
    // spans columns 250 to 262, while a pair spans 244 to 256 and 256 to 268, meeting at the
    // middle.
    const std::int32_t hx = w / 2, hy = h / 2;
    Rects r;
    r.single[Top - 1] = {hx - 6, 5, hx + 6, 17};
    r.single[Right - 1] = {w - 17, hy - 6, w - 5, hy + 6};
    r.single[Bottom - 1] = {hx - 6, h - 17, hx + 6, h - 5};
    r.single[Left - 1] = {5, hy - 6, 17, hy + 6};
    r.first[Top - 1] = {hx - 12, 5, hx, 17};
    r.second[Top - 1] = {hx, 5, hx + 12, 17};
    r.first[Right - 1] = {w - 17, hy - 12, w - 5, hy};
    r.second[Right - 1] = {w - 17, hy, w - 5, hy + 12};
    r.first[Bottom - 1] = {hx - 12, h - 17, hx, h - 5};
    r.second[Bottom - 1] = {hx, h - 17, hx + 12, h - 5};
    r.first[Left - 1] = {5, hy - 12, 17, hy};
    r.second[Left - 1] = {5, hy, 17, hy + 12};
    return r;
}

void TnaLabelsOrientation::Draw(const TabDICOMFileInfo* record, TabCanvasBasis* canvas, const iPixelsGeometry* buffer)
{
    if (!canvas || !record) return;
    platform::PlatformImageView* image = canvas->GetBitmap();
    const Rects rects = ComputeRects(image->ImageWidth(), image->ImageHeight());
    Positions p = FromCosines(record->FImageOrientation);
    // Without a buffer the letters describe the image as stored, neither turned nor mirrored.
    if (buffer)
        p = ForDisplay(p, buffer->IsRotatedLeft(), buffer->IsRotatedRight(), buffer->IsColumnsFlipped(),
                       buffer->IsRowsFlipped());
    const Slots slots = PlaceSlots(p);
    for (std::size_t e = 0; e < 4; ++e) {
        if (slots[e][0] == -1) continue;
        if (slots[e][1] == -1) {
            image->DrawGlyph(GlyphName(slots[e][0]), rects.single[e].Left, rects.single[e].Top);
        } else {
            image->DrawGlyph(GlyphName(slots[e][0]), rects.first[e].Left, rects.first[e].Top);
            image->DrawGlyph(GlyphName(slots[e][1]), rects.second[e].Left, rects.second[e].Top);
        }
    }
}
