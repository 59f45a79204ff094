// Slab fills of reconstructed planes from a 512 x 512 x 512 volume of 16-bit
// signed samples (256 MiB), next to a memcpy of the bytes each fill reads and
// numpy doing the same reduction, all in the same run.
//
// Cases: MPR/<plane>/d<depth>/<mode>/fill, for the axial, coronal and
// sagittal planes, depths 1 (copy), 8, 32, 128 and 512, modes max, mean,
// max_weighted and mean_weighted. The plane sits where the slab has its full
// depth: axial slice 0, coronal row 0, sagittal column 511 (the slab runs
// toward column 0); the coronal and sagittal planes take all 512 slices.
// Each fill reads depth x 512 x 512 samples.
//
// MPR/memcpy/d<depth>: a memcpy of depth x 512 x 512 x 2 bytes out of the
// volume, the bytes a fill of that depth reads; d512 copies the whole volume.
//
// MPR/<plane>/d<depth>/<mode>/numpy: numpy (through /usr/bin/python3) on the
// same volume with the same integer rules, timed by the script itself (best
// of three runs, one when a run takes over a second) and reported as manual time: vol[0:D].max(0) and the like
// for the axial plane, vol[:, 0:D, :] for the coronal plane, vol[:, :, c-D+1:c+1]
// for the sagittal one; truncating divisions as the fills do them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "display/mpr/TnaFillMPRBuffer.h"
#include "display/mpr/TsgMPRSingleAlgorithmContainer.h"

namespace {

constexpr std::int32_t kN = 512;
constexpr std::size_t kSliceSamples = std::size_t(kN) * kN;

// The volume: smooth structure with a little noise, CT-like values.
const std::vector<std::int16_t>& Volume()
{
    static const std::vector<std::int16_t> volume = [] {
        std::vector<std::int16_t> v(kSliceSamples * kN);
        std::uint32_t state = 12345;
        for (std::int32_t k = 0; k < kN; ++k)
            for (std::int32_t r = 0; r < kN; ++r)
                for (std::int32_t c = 0; c < kN; ++c) {
                    state = state * 1664525u + 1013904223u;
                    const int dx = c - 256, dy = r - 256, dz = k - 256;
                    const int inside = dx * dx + dy * dy + dz * dz < 200 * 200 ? 1000 : -1000;
                    v[(std::size_t(k) * kN + std::size_t(r)) * kN + std::size_t(c)] =
                        std::int16_t(inside + int((state >> 16) & 1023) - 512);
                }
        return v;
    }();
    return volume;
}

struct Mode {
    const char* name;
    std::uint8_t uniform, average;
};
const Mode kModes[] = {{"max", 1, 0}, {"mean", 1, 1}, {"max_weighted", 0, 0}, {"mean_weighted", 0, 1}};
const char* const kPlanes[] = {"axial", "coronal", "sagittal"};
const std::int32_t kDepths[] = {1, 8, 32, 128, 512};

std::int32_t PlaneIndex(std::int32_t plane) { return plane == 2 ? kN - 1 : 0; }

void Fill(benchmark::State& state, std::int32_t plane, std::int32_t depth, Mode mode)
{
    const std::vector<std::int16_t>& volume = Volume();
    TnaFillMPRBuffer::TnaSliceSet set;
    set.Count = kN;
    set.Rows = kN;
    set.Columns = kN;
    set.Signed = true;
    set.MainBuffer = [&volume](std::int32_t k) {
        return reinterpret_cast<const std::uint8_t*>(volume.data() + std::size_t(k) * kSliceSamples);
    };
    TnaFillMPRBuffer fill(set, plane);
    TsgMPRSingleAlgorithmContainer slab;
    slab.FDepth = depth;
    slab.FUniform = mode.uniform;
    slab.FAverage = mode.average;
    fill.SetAlgorithm(&slab);
    std::vector<std::uint16_t> out(kSliceSamples);
    for (auto _ : state) {
        fill.Fill16(out.data(), out.size(), PlaneIndex(plane), 0, kN);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * depth * std::int64_t(kSliceSamples) * 2);
}

void Memcpy(benchmark::State& state, std::int32_t depth)
{
    const std::vector<std::int16_t>& volume = Volume();
    const std::size_t bytes = std::size_t(depth) * kSliceSamples * 2;
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes]);
    std::memset(copy.get(), 1, bytes);
    for (auto _ : state) {
        std::memcpy(copy.get(), volume.data(), bytes);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

const char* const kNumpyScript = R"PY(
import sys, time
import numpy as np
n = 512
vol = np.fromfile(sys.argv[1], dtype="<i2").reshape(n, n, n)

def tdiv(a, b):
    return np.sign(a) * (np.abs(a) // b)

def reduce(get, n, mode, d):
    # get(i): the i-th sample plane as int32 (s0 first)
    if mode == "max":
        out = get(0).copy()
        for i in range(1, n):
            np.maximum(out, get(i), out=out)
        return out
    if mode == "mean":
        acc = get(0).astype(np.int32)
        for i in range(1, n):
            acc += get(i)
        return tdiv(acc, n)
    acc = get(0).astype(np.int32)
    for i in range(1, n):
        term = tdiv(get(i).astype(np.int32) * (n - i), n if mode == "mean_weighted" else d)
        if mode == "mean_weighted":
            acc += term
        else:
            np.maximum(acc, term, out=acc)
    return tdiv(2 * acc, n + 1) if mode == "mean_weighted" else acc

def case(plane, depth, mode):
    if plane == "axial":
        if depth == 1:
            return vol[0].copy()
        if mode == "max":
            return vol[0:depth].max(0)
        if mode == "mean":
            return tdiv(vol[0:depth].sum(0, dtype=np.int32), depth)
        return reduce(lambda i: vol[i], depth, mode, depth - 1)
    if plane == "coronal":
        if depth == 1:
            return vol[:, 0, :].copy()
        if mode == "max":
            return vol[:, 0:depth, :].max(1)
        if mode == "mean":
            return tdiv(vol[:, 0:depth, :].sum(1, dtype=np.int32), depth)
        return reduce(lambda i: vol[:, i, :], depth, mode, depth)
    c = n - 1
    if depth == 1:
        return vol[:, ::-1, c].copy()
    if mode == "max":
        return vol[:, ::-1, c - depth + 1:c + 1].max(2)
    if mode == "mean":
        return tdiv(vol[:, ::-1, c - depth + 1:c + 1].sum(2, dtype=np.int32), depth)
    return reduce(lambda i: vol[:, ::-1, c - i], depth, mode, depth)

for line in sys.stdin:
    plane, depth, mode = line.split()
    best = None
    for _ in range(3):
        t = time.perf_counter()
        case(plane, int(depth), mode)
        t = time.perf_counter() - t
        best = t if best is None else min(best, t)
        if t > 1.0:
            break
    print(plane, depth, mode, "%.9f" % best, flush=True)
)PY";

// numpy's time of each case in seconds, keyed by "plane/depth/mode".
std::map<std::string, double> NumpyTimes()
{
    std::map<std::string, double> times;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mpr_slab_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        const std::vector<std::int16_t>& volume = Volume();
        std::ofstream raw(dir / "volume.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(volume.data()), std::streamsize(volume.size() * 2));
        std::ofstream script(dir / "slab.py");
        script << kNumpyScript;
        std::ofstream cases(dir / "cases.txt");
        for (std::int32_t p = 0; p < 3; ++p)
            for (std::int32_t d : kDepths)
                for (const Mode& m : kModes) {
                    cases << kPlanes[p] << ' ' << d << ' ' << m.name << '\n';
                    if (d == 1) break;
                }
    }
    const std::string command = "/usr/bin/python3 '" + (dir / "slab.py").string() + "' '" +
                                (dir / "volume.raw").string() + "' < '" + (dir / "cases.txt").string() + "'";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            std::istringstream in(line);
            std::string plane, depth, mode;
            double seconds = 0;
            if (in >> plane >> depth >> mode >> seconds) times[plane + "/" + depth + "/" + mode] = seconds;
        }
        if (::pclose(pipe) != 0) std::fprintf(stderr, "mpr_slab_bench: numpy reference failed\n");
    }
    std::filesystem::remove_all(dir);
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::map<std::string, double> numpy = NumpyTimes();
    for (std::int32_t d : kDepths)
        benchmark::RegisterBenchmark(("MPR/memcpy/d" + std::to_string(d)).c_str(),
                                     [d](benchmark::State& s) { Memcpy(s, d); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
    for (std::int32_t p = 0; p < 3; ++p)
        for (std::int32_t d : kDepths)
            for (const Mode& m : kModes) {
                const std::string mode = d == 1 ? "copy" : m.name;
                const std::string name = std::string("MPR/") + kPlanes[p] + "/d" + std::to_string(d) + "/" + mode;
                benchmark::RegisterBenchmark((name + "/fill").c_str(),
                                             [p, d, m](benchmark::State& s) { Fill(s, p, d, m); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.2);
                const auto found = numpy.find(std::string(kPlanes[p]) + "/" + std::to_string(d) + "/" + m.name);
                if (found != numpy.end()) {
                    const double seconds = found->second;
                    const std::int64_t bytes = std::int64_t(d) * std::int64_t(kSliceSamples) * 2;
                    benchmark::RegisterBenchmark((name + "/numpy").c_str(),
                                                 [seconds, bytes](benchmark::State& s) {
                                                     for (auto _ : s) s.SetIterationTime(seconds);
                                                     s.SetBytesProcessed(std::int64_t(s.iterations()) * bytes);
                                                 })
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond);
                }
                if (d == 1) break;
            }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
