// Frames whose values encode their own (x, y), prepared in every orientation
// state: the read-back finds the code of every pixel and the zoom-1 render is
// the model's turned and mirrored frame.

#include <gtest/gtest.h>

#include <functional>

#include "PixelsBufferFixture.h"
#include "display/pixels/TnaMonochromBuffer.h"

using namespace pixeltest;

namespace {

// The sides differ so that a turn which fails to swap width and height is noticed. The 96 pixels
// also let x + W * y give a different value per pixel in a single byte.
constexpr std::int32_t W = 12, H = 8;

// An orientation reached by view operations: 'L', 'R' turns, 'H', 'V' mirrors.
struct State {
    const char* ops;
};
// Model() knows one quarter turn plus two mirrors, so a half turn such as "LL" can match it only
// as both mirrors: (x, y) goes to (11 - x, 7 - y).
const State kStates[] = {{""},   {"H"},  {"V"},  {"HV"},  {"L"},  {"LH"},  {"LV"},
                         {"LHV"}, {"R"}, {"RH"}, {"RV"}, {"RHV"}, {"LL"}, {"RRH"}};

void Apply(TnaDicomProcessingBasis& view, const char* ops)
{
    for (const char* p = ops; *p; ++p) {
        switch (*p) {
        case 'L': view.RotateLeft(); break;
        case 'R': view.RotateRight(); break;
        case 'H': view.FlipHorizontal(); break;
        case 'V': view.FlipVertical(); break;
        default: break;
        }
    }
}

// Where the view shows the source pixel (x, y): turned, then mirrored.
void Model(const TnaDicomProcessingBasis& view, std::int32_t x, std::int32_t y, std::int32_t& u, std::int32_t& v)
{
    // w and h are the size of the frame after the turn. The mirrors below act on the turned frame,
    // so they must not use W and H directly.
    std::int32_t w = W, h = H;
    u = x;
    v = y;
    if (view.IsRotatedLeft()) {
        u = y;
        // A left turn brings the top right source pixel (11, 0) to (0, 0), and the top left one to
        // (0, 11).
        v = W - 1 - x;
        w = H;
        h = W;
    } else if (view.IsRotatedRight()) {
        // A right turn brings the bottom left source pixel (0, 7) to (0, 0).
        u = H - 1 - y;
        v = x;
        w = H;
        h = W;
    }
    // Example: turned left and mirrored horizontally, source (0, 0) is first at u = 0, then at 8 -
    // 1 - 0 = 7.
    if (view.IsFlippedHorizontal()) u = w - 1 - u;
    if (view.IsFlippedVertical()) v = h - 1 - v;
}

struct Kind {
    const char* name;
    std::int32_t bytes;
    std::int32_t pixelRepresentation;
    // The stored sample expected at source pixel (x, y); it fills the file and later serves as the
    // expected read-back.
    std::function<std::int32_t(std::int32_t, std::int32_t)> code;
    std::int32_t width, centre;
};

std::vector<Kind> Kinds()
{
    // Codes are unique within a frame: 80 * y reaches at most 560, less than the 600 between
    // columns. The windows span the code ranges, for example 0 to 7160 inside 3500 plus or minus
    // 4000, so no grey is lost to clipping.
    return {
        {"8-bit unsigned", 1, 0, [](std::int32_t x, std::int32_t y) { return x + W * y; }, 96, 48},
        {"8-bit signed", 1, 1, [](std::int32_t x, std::int32_t y) { return x + W * y - 48; }, 96, 0},
        {"16-bit unsigned", 2, 0, [](std::int32_t x, std::int32_t y) { return 600 * x + 80 * y; }, 8000, 3500},
        {"16-bit signed", 2, 1, [](std::int32_t x, std::int32_t y) { return 600 * x + 80 * y - 4000; }, 8000, -500},
    };
}

std::unique_ptr<Harness> CodedImage(const Kind& k)
{
    auto h = std::make_unique<Harness>(NativeRecord(W, H, k.bytes, 2), k.pixelRepresentation);
    h->file.assign(100 + std::size_t(W * H * k.bytes), 0);
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            // Samples start at byte 100, row by row from the top. Pixel (1, 1) of a 16-bit frame
            // lies at 100 + 13 * 2 = 126.
            const std::size_t at = 100 + std::size_t((y * W + x) * k.bytes);
            if (k.bytes == 1)
                h->file[at] = std::uint8_t(k.code(x, y));
            else
                Put16(h->file, at, k.code(x, y));
        }
    h->port.FWindowLevel->SetLevel(k.centre);
    h->port.FWindowLevel->SetWindow(k.width);
    return h;
}

// Needs a frame already drawn with the same kind. A failed ASSERT here leaves only this helper;
// the calling test goes on with its next step.
void ExpectModel(Harness& h, const Kind& k, const std::string& what)
{
    const TnaDicomProcessingBasis& view = h.port.FView;
    ASSERT_EQ(h.width, view.GetCurrentWidth()) << what;
    ASSERT_EQ(h.height, view.GetCurrentHeight()) << what;
    const TnaColorTable* table = TnaColorTable::Shared();
    ASSERT_NE(table, nullptr);
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            std::int32_t u, v;
            Model(view, x, y, u, v);
            // The render is indexed by view position, while GetPixelValue below takes source
            // coordinates whatever the orientation.
            ASSERT_EQ(h.At(u, v), table->Lookup(k.code(x, y))) << what << " at (" << x << ", " << y << ")";
            std::optional<std::int32_t> value = h.buffer->GetPixelValue(x, y);
            ASSERT_TRUE(value.has_value()) << what;
            ASSERT_EQ(*value, k.code(x, y)) << what << " at (" << x << ", " << y << ")";
        }
    EXPECT_FALSE(h.buffer->GetPixelValue(-1, 0).has_value());
    EXPECT_FALSE(h.buffer->GetPixelValue(W, 0).has_value());
    EXPECT_FALSE(h.buffer->GetPixelValue(0, H).has_value());
    EXPECT_FALSE(h.buffer->GetPixelValue(0, -1).has_value());
}

}  // namespace

TEST(PixelsOrientation, CodedFramesInEveryState)
{
    for (const Kind& k : Kinds()) {
        for (const State& s : kStates) {
            auto h = CodedImage(k);
            // The view is turned before the first draw, so the frame is prepared directly in this
            // state rather than changed afterwards.
            Apply(h->port.FView, s.ops);
            const std::string what = std::string(k.name) + " state '" + s.ops + "'";
            EXPECT_TRUE(h->Draw()) << what;
            ASSERT_EQ(h->buffer->GetState(), 2) << what;
            EXPECT_EQ(h->buffer->IsRotatedLeft(), h->port.FView.IsRotatedLeft());
            EXPECT_EQ(h->buffer->IsRotatedRight(), h->port.FView.IsRotatedRight());
            EXPECT_EQ(h->buffer->IsColumnsFlipped(), h->port.FView.IsFlippedHorizontal());
            EXPECT_EQ(h->buffer->IsRowsFlipped(), h->port.FView.IsFlippedVertical());
            ExpectModel(*h, k, what);
        }
    }
}

TEST(PixelsOrientation, MirrorsApplyInPlaceTurnsReload)
{
    for (const Kind& k : Kinds()) {
        auto h = CodedImage(k);
        ASSERT_TRUE(h->Draw());
        EXPECT_EQ(h->requests, 1);
        // A mirror, and its undoing, flip the prepared frame without a load.
        for (const char* ops : {"H", "V", "H", "V", "HV"}) {
            // The operations add up on one view: H, V, H, V passes through both mirrors and back
            // to none, then "HV" sets both again.
            Apply(h->port.FView, ops);
            EXPECT_FALSE(h->Draw()) << k.name << " " << ops;
            ExpectModel(*h, k, std::string(k.name) + " after " + ops);
        }
        EXPECT_EQ(h->requests, 1);
        // A turn asks for the same frame again and prepares it from the start.
        for (const char* ops : {"L", "R", "R", "H", "L"}) {
            Apply(h->port.FView, ops);
            h->Draw();
            ExpectModel(*h, k, std::string(k.name) + " after " + ops);
        }
        // One initial load plus four turns; the H in the list adds no request.
        EXPECT_EQ(h->requests, 5);
    }
}

TEST(PixelsOrientation, FirstRowOfThePreparedFrameIsTheBottomRow)
{
    // Index 2 is the 16-bit unsigned kind, which the uint16_t cast below relies on.
    Kind k = Kinds()[2];
    auto h = CodedImage(k);
    h->Draw();
    EXPECT_FALSE(h->buffer->IsRowsFlipped());
    // This pointer is used again after the second draw, which is valid only because a mirror works
    // inside the same buffer.
    const auto* main = reinterpret_cast<const std::uint16_t*>(h->buffer->GetBuffer());
    // The bottom row comes first while the view is unmirrored: 80 * 7 = 560. After the vertical
    // flip the first sample is the code of (0, 0), which is 0.
    EXPECT_EQ(main[0], k.code(0, H - 1));
    h->port.FView.FlipVertical();
    h->Draw();
    EXPECT_TRUE(h->buffer->IsRowsFlipped());
    EXPECT_EQ(main[0], k.code(0, 0));
}

TEST(PixelsOrientation, ReadBackInModalityUnits)
{
    struct Case {
        float slope, intercept;
        std::int32_t stored, expected;
    } cases[] = {
        {2.0f, -1024.0f, 1000, 976},  // rescaled
        {-1.0f, -1024.0f, 1000, -24},  // -1 counts as 1
        {0.0f, 0.0f, 1000, 1000},      // 0 counts as 1
        {1.0f, -1.0f, 1000, 1000},     // -1 intercept counts as 0
        {0.5f, 0.0f, 3, 1},            // truncated toward zero
        {0.5f, 0.0f, -3, -1},
    };
    for (const Case& c : cases) {
        // One row of four signed 16-bit samples, 8 bytes from offset 100; the tested sample is the
        // second, at 102.
        Harness h(NativeRecord(4, 1, 2, 2), 1);
        h.record->FRescaleSlope = c.slope;
        h.record->FRescaleIntercept = c.intercept;
        h.file.assign(108, 0);
        Put16(h.file, 102, c.stored);
        EXPECT_FALSE(h.buffer->GetPixelValue(1, 0).has_value());  // nothing prepared yet
        h.Draw();
        ASSERT_TRUE(h.buffer->GetPixelValue(1, 0).has_value());
        // Expected is stored * slope + intercept after the replacements listed above, such as 2 *
        // 1000 - 1024 = 976 and 1 * 1000 - 1024 = -24.
        EXPECT_EQ(*h.buffer->GetPixelValue(1, 0), c.expected) << c.slope << " " << c.intercept << " " << c.stored;
    }
}

TEST(PixelsOrientation, NoShowPortNoValue)
{
    auto record = NativeRecord(4, 4, 1, 2);
    // The buffer gets a raw record pointer, so the record is declared first and destroyed last.
    TnaMonochromBuffer buffer(record.get(), nullptr);
    EXPECT_FALSE(buffer.GetPixelValue(0, 0).has_value());
}

// The three output formats carry the same grey levels.
TEST(PixelsOrientation, OutputFormatsAgree)
{
    for (const Kind& k : Kinds()) {
        auto grey = CodedImage(k);
        auto bgr = CodedImage(k);
        auto bgrx = CodedImage(k);
        // All three get the same turn and mirror before drawing. The turn makes the output 8 wide
        // and 12 high, hence the loops over the harness size instead of W and H.
        for (Harness* h : {grey.get(), bgr.get(), bgrx.get()}) Apply(h->port.FView, "RV");
        grey->Draw(TnaPixelFormat::Grey8);
        bgr->Draw(TnaPixelFormat::BGR24);
        bgrx->Draw(TnaPixelFormat::BGRX32);
        for (std::int32_t y = 0; y < grey->height; ++y)
            for (std::int32_t x = 0; x < grey->width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(bgr->At(x, y, c), grey->At(x, y));
                    ASSERT_EQ(bgrx->At(x, y, c), grey->At(x, y));
                }
                // The fourth byte of a BGRX pixel carries no grey level and must be filled with
                // 0xFF.
                ASSERT_EQ(bgrx->At(x, y, 3), 0xFF);
            }
    }
}
