// The window's grey ramp as arithmetic against the colour table's own ramp,
// with every instruction set this processor runs: all values around each
// window, windows of every width class (one level, the bounds of the
// single-precision form and of the 24- and 32-bit multiplications, the widest
// taken), plain and inverted, every sample type, rows of every length
// remainder at every alignment, stored and streamed.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/view/TnaColorTable.h"
#include "display/pixels/TnaGreyRamp.h"

namespace {

std::vector<TnaGreyRamp::Isa> SupportedIsas()
{
    std::vector<TnaGreyRamp::Isa> isas;
    for (TnaGreyRamp::Isa isa : {TnaGreyRamp::Isa::Plain, TnaGreyRamp::Isa::AVX2, TnaGreyRamp::Isa::AVX512})
        if (TnaGreyRamp::Supported(isa)) isas.push_back(isa);
    return isas;
}

// Maps `values` in rows of varying length and alignment and compares each
// pixel with the table's grey.
template <class T>
void Check(const TnaColorTable& table, const TnaGreyRamp& ramp, const std::vector<T>& values, const std::string& what)
{
    std::vector<std::uint8_t> out(values.size() * 4 + 128);
    for (TnaGreyRamp::Isa isa : SupportedIsas()) {
        for (bool stream : {false, true}) {
            for (std::size_t offset : {std::size_t(0), std::size_t(4), std::size_t(36)}) {
                std::memset(out.data(), 0xAB, out.size());
                // Rows of 1, 2, ... 40 values, then the rest.
                std::size_t at = 0, length = 1;
                while (at < values.size()) {
                    const std::size_t n = std::min(length <= 40 ? length : values.size() - at, values.size() - at);
                    ramp.MapRow(values.data() + at, out.data() + offset + 4 * at, std::int32_t(n), stream, isa);
                    at += n;
                    ++length;
                }
                TnaGreyRamp::FinishStreaming();
                std::size_t wrong = 0, first = 0;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    const std::uint32_t expected = TnaGreyRamp::Pixel(table.Lookup(std::int32_t(values[i])));
                    std::uint32_t got;
                    std::memcpy(&got, out.data() + offset + 4 * i, 4);
                    if (got != expected && wrong++ == 0) first = i;
                }
                EXPECT_EQ(wrong, 0u) << what << " isa " << int(isa) << (stream ? " streamed" : "") << " offset "
                                     << offset << ": first at value " << std::int64_t(values[first]);
                // Nothing written past the row.
                for (std::size_t k = offset + 4 * values.size(); k < out.size(); ++k) ASSERT_EQ(out[k], 0xAB) << what;
            }
        }
    }
}

}  // namespace

TEST(TnaGreyRamp, EqualsTheColourTableForEveryWidthClass)
{
    std::vector<std::int32_t> widths;
    for (std::int32_t n = 1; n <= 300; ++n) widths.push_back(n);
    for (std::int32_t n : {4095, 4096, 16383, 16384, 16385, 26446, 26447, 40000, 65534, 65535}) widths.push_back(n);
    std::mt19937 random(5);
    for (int k = 0; k < 40; ++k) widths.push_back(std::int32_t(random() % 65535) + 1);
    for (const std::int32_t n : widths) {
        for (bool invert : {false, true}) {
            const std::int32_t low = std::int32_t(random() % 4000) - 2000;
            TnaColorTable table;
            table.Build(low, low + n, invert);
            TnaGreyRamp ramp;
            ASSERT_TRUE(TnaGreyRamp::From(table, ramp)) << n;
            // Every value of the window and a few beyond each end.
            std::vector<std::int32_t> values;
            for (std::int64_t v = std::int64_t(low) - 5; v <= std::int64_t(low) + n + 5; ++v)
                values.push_back(std::int32_t(v));
            Check(table, ramp, values, "levels " + std::to_string(n) + (invert ? " inverted" : ""));
        }
    }
}

TEST(TnaGreyRamp, EverySampleTypeOverItsWholeRange)
{
    struct Window {
        std::int32_t low, levels;
    } windows[] = {{-3, 7}, {100, 255}, {-1024, 3025}, {0, 20000}, {-32768, 65535}, {30000, 300}};
    for (const Window& w : windows) {
        for (bool invert : {false, true}) {
            TnaColorTable table;
            table.Build(w.low, w.low + w.levels, invert);
            TnaGreyRamp ramp;
            ASSERT_TRUE(TnaGreyRamp::From(table, ramp));
            const std::string what = "window " + std::to_string(w.low) + " + " + std::to_string(w.levels);
            std::vector<std::int8_t> s8;
            std::vector<std::uint8_t> u8;
            for (int v = 0; v < 256; ++v) {
                s8.push_back(std::int8_t(v - 128));
                u8.push_back(std::uint8_t(v));
            }
            std::vector<std::int16_t> s16;
            std::vector<std::uint16_t> u16;
            for (int v = 0; v < 65536; v += 7) {
                s16.push_back(std::int16_t(v - 32768));
                u16.push_back(std::uint16_t(v));
            }
            Check(table, ramp, s8, what + " int8");
            Check(table, ramp, u8, what + " uint8");
            Check(table, ramp, s16, what + " int16");
            Check(table, ramp, u16, what + " uint16");
        }
    }
}

TEST(TnaGreyRamp, RampsLeftToTheTable)
{
    struct Case {
        std::int32_t low, high;
    } cases[] = {{5, 5}, {7, 3}, {0, 65536}, {-100000, 100000}, {(1 << 30) + 1, (1 << 30) + 10},
                 {-(1 << 30) - 10, -(1 << 30) + 10}};
    for (const Case& c : cases) {
        TnaColorTable table;
        table.Build(c.low, c.high, false);
        TnaGreyRamp ramp;
        EXPECT_FALSE(TnaGreyRamp::From(table, ramp)) << c.low << " .. " << c.high;
    }
}
