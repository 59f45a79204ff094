/*
 * Checks the plane filler's slab arithmetic on volumes held in memory, with no DICOM file or
 * canvas involved. A test builds a volume, hands the filler callbacks into its slices, sets the
 * slab's depth and mode bytes, and compares the filled samples with values worked by hand, with a
 * 64-bit loop, or with a Python script run over the same data. Planes are 0 axial, 1 coronal and 2
 * sagittal. The filler keeps pointers to the volume and the slab settings, so both must stay alive
 * until the fill has run.
 */
#include "display/mpr/TnaFillMPRBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A volume of slices held in memory, top row first.
template <typename T>
struct Volume {
    std::int32_t count, rows, columns;
    std::vector<std::vector<T>> slices;
    // A slice flagged here keeps its samples but is handed out as a null buffer.
    std::vector<bool> missing;

    Volume(std::int32_t n, std::int32_t r, std::int32_t c) : count(n), rows(r), columns(c),
        slices(n, std::vector<T>(static_cast<std::size_t>(r) * c)), missing(n, false) {}

    T& at(std::int32_t k, std::int32_t r, std::int32_t c) { return slices[k][static_cast<std::size_t>(r) * columns + c]; }

    TnaFillMPRBuffer::TnaSliceSet Set()
    {
        TnaFillMPRBuffer::TnaSliceSet set;
        set.Count = count;
        set.Rows = rows;
        set.Columns = columns;
        set.Signed = std::is_signed_v<T>;
        // Captures this, so the volume must neither move nor go away while a filler made from the
        // set is in use.
        set.MainBuffer = [this](std::int32_t k) -> const std::uint8_t* {
            return missing[k] ? nullptr : reinterpret_cast<const std::uint8_t*>(slices[k].data());
        };
        return set;
    }
};

// With depth above 1, uniform 1 weighs the samples equally and 0 lets the weights fade along the
// slab; average 1 takes the mean and 0 the maximum.
TsgMPRSingleAlgorithmContainer Slab(std::int32_t depth, std::uint8_t uniform, std::uint8_t average)
{
    TsgMPRSingleAlgorithmContainer a;
    a.FDepth = depth;
    a.FUniform = uniform;
    a.FAverage = average;
    return a;
}

// Returns the whole plane for one slab. The buffer starts at zero, so a zero in the result can
// also be a sample that was not written; tests that must tell the two apart bring their own
// prefilled buffer.
template <typename T>
std::vector<T> FillPlane(Volume<T>& volume, std::int32_t plane, const TsgMPRSingleAlgorithmContainer& slab,
                         std::int32_t index, std::int32_t first, std::int32_t window)
{
    TnaFillMPRBuffer fill(volume.Set(), plane);
    fill.SetAlgorithm(&slab);
    std::vector<T> out(static_cast<std::size_t>(fill.PlaneRows(window)) * fill.PlaneColumns(), T(0));
    // Only the sample width picks the call; signedness travels in the slice set. The capacity is
    // counted in samples, not bytes.
    if constexpr (sizeof(T) == 1)
        fill.Fill8(reinterpret_cast<std::uint8_t*>(out.data()), out.size(), index, first, window);
    else
        fill.Fill16(reinterpret_cast<std::uint16_t*>(out.data()), out.size(), index, first, window);
    return out;
}

// Worked cases: three samples along the slab axis of a 1-pixel-wide stack.
struct Worked {
    const char* name;
    std::int32_t plane;
    // In slab order: the first sample lies at the plane's index and, in the faded modes, carries
    // full weight.
    std::vector<int> samples;
    std::int32_t depth;
    std::uint8_t uniform, average;
    int expected;
};

// Lays the samples along the axis the plane's slab runs through, keeping the other two dimensions
// at 1, so the plane under test is a single pixel. Returning int lets one expected value serve
// signed and unsigned samples alike.
template <typename T>
int RunWorked(const Worked& w)
{
    const std::int32_t n = static_cast<std::int32_t>(w.samples.size());
    if (w.plane == TnaFillMPRBuffer::Axial) {
        Volume<T> v(n, 1, 1);
        for (std::int32_t i = 0; i < n; ++i)
            v.at(i, 0, 0) = static_cast<T>(w.samples[i]);
        return FillPlane(v, 0, Slab(w.depth, w.uniform, w.average), 0, 0, 1)[0];
    }
    if (w.plane == TnaFillMPRBuffer::Coronal) {
        Volume<T> v(1, n, 1);
        for (std::int32_t i = 0; i < n; ++i)
            v.at(0, i, 0) = static_cast<T>(w.samples[i]);
        return FillPlane(v, 1, Slab(w.depth, w.uniform, w.average), 0, 0, 1)[0];
    }
    Volume<T> v(1, 1, n);  // the slab runs toward column 0 from the last column
    for (std::int32_t i = 0; i < n; ++i)
        v.at(0, 0, n - 1 - i) = static_cast<T>(w.samples[i]);
    // Starting at column n-1 meets samples[0] first, because the loop above stored the samples in
    // reverse.
    return FillPlane(v, 2, Slab(w.depth, w.uniform, w.average), n - 1, 0, 1)[0];
}

TEST(MPRSlab, WorkedCases)
{
    // Faded weights for n = 3 are 3, 2, 1. The coronal and sagittal maximum divides by n: 100 * 2
    // / 3 = 66 and 100 * 1 / 3 = 33. The axial maximum divides by n - 1, giving 100 * 2 / 2 = 100
    // and 100 * 1 / 2 = 50. The faded mean adds 90 + 60 * 2 / 3 + 30 * 1 / 3 = 140, then takes 2 *
    // 140 / (3 + 1) = 70.
    const Worked cases[] = {
        {"axial faded max counts k0 and k0+1 fully", 0, {100, 100, 100}, 3, 0, 0, 100},
        {"axial faded max d = n-1", 0, {10, 100, 100}, 3, 0, 0, 100},
        {"axial faded max second weight", 0, {10, 10, 100}, 3, 0, 0, 50},
        {"coronal faded max d = n", 1, {10, 100, 100}, 3, 0, 0, 66},
        {"coronal faded max third", 1, {10, 10, 100}, 3, 0, 0, 33},
        {"sagittal faded max d = n", 2, {10, 100, 100}, 3, 0, 0, 66},
        {"faded mean", 0, {90, 60, 30}, 3, 0, 1, 70},
        {"faded mean coronal", 1, {90, 60, 30}, 3, 0, 1, 70},
        {"uniform mean truncates", 2, {1, 1, 2}, 3, 1, 1, 1},
        {"uniform max", 1, {3, 9, 4}, 3, 1, 0, 9},
        {"depth 1 copies whatever the bytes", 0, {7, 200, 200}, 1, 5, 9, 7},
        {"depth 0 copies", 1, {7, 200, 200}, 0, 1, 1, 7},
    };
    // Signed bytes are left out of this loop because the samples of 200 do not fit them.
    for (const Worked& w : cases) {
        EXPECT_EQ(RunWorked<std::uint8_t>(w), w.expected) << w.name;
        EXPECT_EQ(RunWorked<std::uint16_t>(w), w.expected) << w.name;
        EXPECT_EQ(RunWorked<std::int16_t>(w), w.expected) << w.name;
    }
    // Signed samples: truncation toward zero, not floor.
    EXPECT_EQ(RunWorked<std::int16_t>({"", 0, {-30, -30}, 2, 0, 1, 0}), -30);
    // The sum is -4, and -4 / 3 gives -1 where a floor would give -2.
    EXPECT_EQ(RunWorked<std::int16_t>({"", 0, {-1, -1, -2}, 3, 1, 1, 0}), -1);
    // An all-negative slab shows that the maximum starts from a sample: starting from zero would
    // return 0.
    EXPECT_EQ(RunWorked<std::int8_t>({"", 1, {-5, -7, -100}, 3, 1, 0, 0}), -5);
    // Unsigned 16-bit samples above 32767 stay unsigned.
    EXPECT_EQ(RunWorked<std::uint16_t>({"", 0, {40000, 60000}, 2, 1, 1, 0}), 50000);
    EXPECT_EQ(RunWorked<std::uint16_t>({"", 2, {40000, 60000}, 2, 1, 0, 0}), 60000);
}

TEST(MPRSlab, ModeBytesOutsideZeroAndOneLeaveThePlane)
{
    Volume<std::uint8_t> v(3, 2, 2);
    for (auto& s : v.slices)
        std::fill(s.begin(), s.end(), 9);
    TsgMPRSingleAlgorithmContainer slab = Slab(3, 2, 1);
    TnaFillMPRBuffer fill(v.Set(), 0);
    fill.SetAlgorithm(&slab);
    // 77 differs from the volume's 9, so any sample written from the slices would show.
    std::vector<std::uint8_t> out(4, 77);
    fill.Fill8(out.data(), out.size(), 0, 0, 3);
    EXPECT_EQ(out, std::vector<std::uint8_t>(4, 77));
}

TEST(MPRSlab, EdgesOfTheVolume)
{
    // Values rise by 40 per slice, 5 per row and 1 per column, up to 237, so they fit a byte.
    // Along each axis the maximum is therefore the highest index, and the mean of an odd run is
    // its middle.
    Volume<std::uint8_t> v(6, 7, 8);
    for (std::int32_t k = 0; k < 6; ++k)
        for (std::int32_t r = 0; r < 7; ++r)
            for (std::int32_t c = 0; c < 8; ++c)
                v.at(k, r, c) = static_cast<std::uint8_t>(k * 40 + r * 5 + c);
    // Axial thickness 3 at the last slice: that slice alone.
    EXPECT_EQ(FillPlane(v, 0, Slab(3, 1, 0), 5, 0, 6), v.slices[5]);
    // Coronal uniform max from row Rs-2, thickness 5: rows Rs-2 and Rs-1 only (max is row Rs-1).
    auto coronal = FillPlane(v, 1, Slab(5, 1, 0), 5, 0, 6);
    for (std::int32_t j = 0; j < 6; ++j)
        for (std::int32_t t = 0; t < 8; ++t)
            EXPECT_EQ(coronal[j * 8 + t], v.at(j, 6, t));
    // Coronal mean over rows 5 and 6: (a + a + 5) / 2 = a + 2.
    coronal = FillPlane(v, 1, Slab(5, 1, 1), 5, 0, 6);
    EXPECT_EQ(coronal[0], v.at(0, 5, 0) + 2);
    // Sagittal c0 = 2, thickness 5: n = 3 (columns 2, 1, 0); mean is column 1.
    auto sagittal = FillPlane(v, 2, Slab(5, 1, 1), 2, 0, 6);
    // A sagittal row is one slice, and its samples run from the bottom row of the slice to the
    // top, hence 6 - t.
    for (std::int32_t j = 0; j < 6; ++j)
        for (std::int32_t t = 0; t < 7; ++t)
            EXPECT_EQ(sagittal[j * 7 + t], v.at(j, 6 - t, 1)) << j << " " << t;
    // c0 = 4 and 5, thickness 5: n = 5; the mean is column c0 - 2.
    for (std::int32_t c0 : {4, 5}) {
        // From column 4 the slab ends exactly at column 0; from column 5 it stops at column 1
        // because of its depth.
        sagittal = FillPlane(v, 2, Slab(5, 1, 1), c0, 0, 6);
        EXPECT_EQ(sagittal[0], v.at(0, 6, c0 - 2));
    }
    // Index beyond the plane's range reads the last slice, row or column.
    EXPECT_EQ(FillPlane(v, 0, Slab(1, 1, 1), 99, 0, 6), v.slices[5]);
}

TEST(MPRSlab, WindowStaysInTheListAndMissingSlicesStayZero)
{
    Volume<std::int16_t> v(5, 2, 3);
    // Each slice holds one value, -100 to -500, so a sample tells which slice it came from.
    for (std::int32_t k = 0; k < 5; ++k)
        std::fill(v.slices[k].begin(), v.slices[k].end(), static_cast<std::int16_t>(-100 * (k + 1)));
    v.missing[3] = true;
    // Window of 3 asked from slice 4: clamped to start at slice 2.
    auto coronal = FillPlane(v, 1, Slab(1, 1, 1), 0, 4, 3);
    ASSERT_EQ(coronal.size(), 9u);
    // Coronal rows are 3 samples wide, so indexes 0, 3 and 6 open the rows of slices 2, 3 and 4.
    EXPECT_EQ(coronal[0], -300);
    EXPECT_EQ(coronal[3], 0);  // slice 3 has no main buffer
    EXPECT_EQ(coronal[6], -500);
    EXPECT_EQ(TnaFillMPRBuffer::ClampFirstSlice(-2, 3, 5), 0);
    // The last start that still fits is 5 - 3 = 2; a window wider than the list, as in the next
    // check, starts at 0.
    EXPECT_EQ(TnaFillMPRBuffer::ClampFirstSlice(9, 3, 5), 2);
    EXPECT_EQ(TnaFillMPRBuffer::ClampFirstSlice(1, 8, 5), 0);

    // A window larger than the capacity fills only the rows that fit.
    TnaFillMPRBuffer fill(v.Set(), 2);
    TsgMPRSingleAlgorithmContainer slab;
    fill.SetAlgorithm(&slab);
    std::vector<std::int16_t> small(2 * 2 + 1, 7);  // two sagittal rows of 2 and one spare
    // The capacity passed is 4 samples, two rows, although five slices are asked for; the fifth
    // element is a guard that must keep its 7.
    fill.Fill16(reinterpret_cast<std::uint16_t*>(small.data()), small.size() - 1, 0, 0, 5);
    EXPECT_EQ(small[0], -100);
    EXPECT_EQ(small[2], -200);
    EXPECT_EQ(small[4], 7);
}

// Thick slabs of wide samples, whose products reach beyond 2^24, against a
// plain 64-bit computation.
TEST(MPRSlab, ThickSlabsOfWideSamples)
{
    // The largest product is 32768 * 699 = 22,904,832, past 2^24 = 16,777,216, from where a 32-bit
    // float no longer holds every integer.
    const std::int32_t count = 700;
    Volume<std::int16_t> v(count, 1, 3);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (auto& s : v.slices)
        for (auto& x : s)
            x = static_cast<std::int16_t>(value(random));
    const auto tdiv = [](std::int64_t a, std::int64_t b) { return a / b; };  // C++ truncates toward zero
    for (std::uint8_t average : {0, 1}) {
        for (std::int32_t k0 : {0, 100}) {
            // The depth asked is 700 in both rounds; from slice 100 only 600 slices remain, and
            // the weights must follow that shortened count.
            const std::int32_t n = count - k0;
            std::vector<std::int16_t> expected(3);
            for (std::int32_t c = 0; c < 3; ++c) {
                std::int64_t acc = v.at(k0, 0, c);
                for (std::int32_t i = 1; i < n; ++i) {
                    const std::int64_t term = std::int64_t(v.at(k0 + i, 0, c)) * (n - i);
                    // Each term is truncated before it is added or compared, so dividing once at
                    // the end would give other results.
                    acc = average ? acc + tdiv(term, n) : std::max(acc, tdiv(term, n - 1));
                }
                // The weights n/n, (n-1)/n, ..., 1/n add up to (n + 1) / 2, hence the doubling and
                // the division by n + 1.
                expected[c] = static_cast<std::int16_t>(average ? tdiv(2 * acc, n + 1) : acc);
            }
            EXPECT_EQ(FillPlane(v, 0, Slab(count, 0, average), k0, 0, 1), expected) << int(average) << " " << k0;
        }
    }
}

// Random volumes against the numpy reference with the same integer rules.
template <typename T>
void CrossCheck(const char* dtype, std::int32_t count, std::int32_t rows, std::int32_t columns, unsigned seed)
{
    Volume<T> v(count, rows, columns);
    std::mt19937 random(seed);
    // Drawn as int because the standard distribution is not defined for 8-bit types.
    std::uniform_int_distribution<int> value(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    for (auto& s : v.slices)
        for (T& x : s)
            x = static_cast<T>(value(random));

    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
        ("mpr_slab_" + std::to_string(::getpid()) + "_" + dtype);
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream, so the data is on disk before the script reads it.
        std::ofstream raw(dir / "volume.raw", std::ios::binary);
        for (auto& s : v.slices)
            raw.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * sizeof(T)));
    }
    struct Case { std::int32_t plane, index, first, depth; std::uint8_t uniform, average; std::int32_t window; };
    std::vector<Case> cases;
    // Three slices short of the list, so the start of 2 used below needs no clamping and slices
    // are left out at both ends.
    const std::int32_t window = count - 3;
    for (std::int32_t plane : {0, 1, 2}) {
        const std::int32_t last = plane == 0 ? count - 1 : plane == 1 ? rows - 1 : columns - 1;
        for (std::int32_t index : {0, last / 2, last})
            for (std::int32_t depth : {1, 3, 8, 1000})
                for (std::uint8_t uniform : {0, 1})
                    for (std::uint8_t average : {0, 1})
                        cases.push_back({plane, index, 2, depth, uniform, average, window});
    }
    {
        std::ofstream list(dir / "cases.txt");
        for (const Case& c : cases)
            list << c.plane << ' ' << c.index << ' ' << c.first << ' ' << c.depth << ' ' << int(c.uniform) << ' '
                 << int(c.average) << ' ' << c.window << '\n';
    }
    // The script receives the volume, its type and dimensions, the case list and the output path,
    // in that order.
    const std::string command = std::string("/usr/bin/python3 '") + ORVENIX_DISPLAY_TESTS_DIR +
        "/mpr_slab_reference.py' '" + (dir / "volume.raw").string() + "' " + dtype + ' ' + std::to_string(count) +
        ' ' + std::to_string(rows) + ' ' + std::to_string(columns) + " '" + (dir / "cases.txt").string() + "' '" +
        (dir / "expected.raw").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream expected(dir / "expected.raw", std::ios::binary);
    // The results lie one after another without separators, so they must be read in the order the
    // cases were written, each as long as our own plane.
    for (const Case& c : cases) {
        std::vector<T> ours = FillPlane(v, c.plane, Slab(c.depth, c.uniform, c.average), c.index, c.first, c.window);
        std::vector<T> theirs(ours.size());
        expected.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size() * sizeof(T)));
        // A short read fails here, before leftover zeros could be compared.
        ASSERT_TRUE(expected.good());
        EXPECT_EQ(ours, theirs) << dtype << " plane " << c.plane << " index " << c.index << " depth " << c.depth
                                << " uniform " << int(c.uniform) << " average " << int(c.average);
    }
    std::filesystem::remove_all(dir);
}

TEST(MPRSlab, MatchesNumpyReference)
{
    // The type code must match the template type, as samples are exchanged as raw bytes. The three
    // dimensions differ in each volume, so swapped axes would show.
    CrossCheck<std::uint8_t>("u1", 24, 13, 17, 1);
    CrossCheck<std::int8_t>("i1", 21, 9, 6, 2);
    CrossCheck<std::uint16_t>("u2", 20, 11, 15, 3);
    CrossCheck<std::int16_t>("i2", 19, 16, 10, 4);
}

} // namespace
