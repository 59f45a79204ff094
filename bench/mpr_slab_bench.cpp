// Slab fills of reconstructed planes from a 512 x 512 x 512 volume of 16-bit
// signed samples (256 MiB), next to a memcpy of the bytes each fill reads and
// numpy doing the same reduction, all in the same run.
//
// Cases: MPR/<plane>/d<depth>/<mode>/fill, for the axial, coronal and
// sagittal planes, depths 1 (copy), 8, 16, 32, 128 and 512, modes max, mean,
// max_weighted and mean_weighted. The plane sits where the slab has its full
// depth: axial slice 0, coronal row 0, sagittal column 511 (the slab runs
// toward column 0); the coronal and sagittal planes take all 512 slices.
// Each fill reads depth x 512 x 512 samples.
//
// MPR/memcpy/d<depth>: a memcpy of depth x 512 x 512 x 2 bytes out of the
// volume, the bytes a fill of that depth reads; d512 copies the whole volume.
//
// MPR/<plane>/d<depth>/<mode>/numpy: numpy (a /usr/bin/python3 process kept
// running beside this one) on the same volume with the same integer rules:
// vol[0:D] for the axial plane, vol[:, 0:D, :] for the coronal plane,
// vol[:, :, c-D+1:c+1] for the sagittal one; truncating divisions as the
// fills do them. numpy writes into arrays allocated once per case (out=), so
// that neither side pays for fresh memory in its timed runs.
//
// Fairness: before the benchmarks run, each case is measured as a warm-up
// of both sides, then kRepetitions alternating runs (fill, numpy, fill,
// numpy, ...); both rows report the median of their runs as manual time.
// --benchmark_filter selects the cases measured.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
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
const std::int32_t kDepths[] = {1, 8, 16, 32, 128, 512};
constexpr int kRepetitions = 7;

std::int32_t PlaneIndex(std::int32_t plane) { return plane == 2 ? kN - 1 : 0; }

// One plane's slab fill, set up once and run on demand.
class SlabFill {
public:
    SlabFill(std::int32_t plane, std::int32_t depth, Mode mode) : FPlane(plane), FOut(kSliceSamples)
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
        FFill = std::make_unique<TnaFillMPRBuffer>(set, plane);
        FSlab.FDepth = depth;
        FSlab.FUniform = mode.uniform;
        FSlab.FAverage = mode.average;
        FFill->SetAlgorithm(&FSlab);
    }
    // One fill; its time in seconds.
    double Run()
    {
        const auto start = std::chrono::steady_clock::now();
        FFill->Fill16(FOut.data(), FOut.size(), PlaneIndex(FPlane), 0, kN);
        benchmark::DoNotOptimize(FOut.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::int32_t FPlane;
    std::vector<std::uint16_t> FOut;
    TsgMPRSingleAlgorithmContainer FSlab;
    std::unique_ptr<TnaFillMPRBuffer> FFill;
};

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
cases = {}


class Case:
    """One slab reduction with every array it writes allocated once."""

    def __init__(self, plane, depth, mode):
        self.depth, self.mode = depth, mode
        c = n - 1
        if plane == "axial":
            self.slab, self.axis = vol[0:depth], 0
            self.get = lambda i: vol[i]
            self.d = depth - 1
        elif plane == "coronal":
            self.slab, self.axis = vol[:, 0:depth, :], 1
            self.get = lambda i: vol[:, i, :]
            self.d = depth
        else:
            self.slab, self.axis = vol[:, ::-1, c - depth + 1:c + 1], 2
            self.get = lambda i: vol[:, ::-1, c - i]
            self.d = depth
        self.out = np.empty((n, n), dtype=np.int16)
        self.acc = np.empty((n, n), dtype=np.int32)
        self.term = np.empty((n, n), dtype=np.int32)
        self.mask = np.empty((n, n), dtype=bool)

    def tdiv(self, a, b):
        # a = trunc(a / b) in place
        np.less(a, 0, out=self.mask)
        np.abs(a, out=a)
        np.floor_divide(a, b, out=a)
        np.negative(a, out=a, where=self.mask)

    def run(self):
        depth, mode = self.depth, self.mode
        if depth == 1:
            np.copyto(self.out, self.get(0))
            return
        if mode == "max":
            np.max(self.slab, axis=self.axis, out=self.out)
            return
        if mode == "mean":
            np.sum(self.slab, axis=self.axis, dtype=np.int32, out=self.acc)
            self.tdiv(self.acc, depth)
            np.copyto(self.out, self.acc, casting="unsafe")
            return
        acc, term = self.acc, self.term
        np.copyto(acc, self.get(0))
        divisor = depth if mode == "mean_weighted" else self.d
        for i in range(1, depth):
            np.multiply(self.get(i), depth - i, out=term, dtype=np.int32)
            self.tdiv(term, divisor)
            if mode == "mean_weighted":
                np.add(acc, term, out=acc)
            else:
                np.maximum(acc, term, out=acc)
        if mode == "mean_weighted":
            np.multiply(acc, 2, out=acc)
            self.tdiv(acc, depth + 1)
        np.copyto(self.out, acc, casting="unsafe")


for line in sys.stdin:
    plane, depth, mode = line.split()
    key = (plane, int(depth), mode)
    if key not in cases:
        cases[key] = Case(*key)
    case = cases[key]
    t = time.perf_counter()
    case.run()
    t = time.perf_counter() - t
    print("%.9f" % t, flush=True)
)PY";

// A /usr/bin/python3 process running the numpy reductions one at a time on
// request, each timed by itself.
class NumpyPeer {
public:
    NumpyPeer()
    {
        FDir = std::filesystem::temp_directory_path() / ("mpr_slab_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        const std::vector<std::int16_t>& volume = Volume();
        {
            std::ofstream raw(FDir / "volume.raw", std::ios::binary);
            raw.write(reinterpret_cast<const char*>(volume.data()), std::streamsize(volume.size() * 2));
            std::ofstream script(FDir / "slab.py");
            script << kNumpyScript;
        }
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[0]);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::close(fromChild[1]);
            const std::string script = (FDir / "slab.py").string(), raw = (FDir / "volume.raw").string();
            ::execl("/usr/bin/python3", "python3", script.c_str(), raw.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        FTo = ::fdopen(toChild[1], "w");
        FFrom = ::fdopen(fromChild[0], "r");
    }
    ~NumpyPeer()
    {
        if (FTo) std::fclose(FTo);
        if (FFrom) std::fclose(FFrom);
        if (FPid > 0) ::waitpid(FPid, nullptr, 0);
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    NumpyPeer(const NumpyPeer&) = delete;
    NumpyPeer& operator=(const NumpyPeer&) = delete;

    // numpy's time of one run of the case in seconds; negative when the peer
    // failed.
    double Run(const char* plane, std::int32_t depth, const char* mode)
    {
        if (!FTo || !FFrom) return -1;
        std::fprintf(FTo, "%s %d %s\n", plane, depth, mode);
        std::fflush(FTo);
        char line[64];
        if (std::fgets(line, sizeof line, FFrom) == nullptr) return -1;
        return std::strtod(line, nullptr);
    }

private:
    std::filesystem::path FDir;
    pid_t FPid = -1;
    FILE* FTo = nullptr;
    FILE* FFrom = nullptr;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The --benchmark_filter given, or "" for all.
std::string FilterOf(int argc, char** argv)
{
    const std::string flag = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) return argv[i] + flag.size();
    return {};
}

void RegisterMedian(const std::string& name, double seconds, std::int64_t bytes)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [seconds, bytes](benchmark::State& s) {
                                     for (auto _ : s) s.SetIterationTime(seconds);
                                     s.SetBytesProcessed(std::int64_t(s.iterations()) * bytes);
                                 })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string filter = FilterOf(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::regex selected(filter.empty() || filter == "all" ? std::string(".") : filter);
    for (std::int32_t d : kDepths)
        benchmark::RegisterBenchmark(("MPR/memcpy/d" + std::to_string(d)).c_str(),
                                     [d](benchmark::State& s) { Memcpy(s, d); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
    std::unique_ptr<NumpyPeer> numpy;
    for (std::int32_t p = 0; p < 3; ++p)
        for (std::int32_t d : kDepths)
            for (const Mode& m : kModes) {
                const std::string mode = d == 1 ? "copy" : m.name;
                const std::string name = std::string("MPR/") + kPlanes[p] + "/d" + std::to_string(d) + "/" + mode;
                const bool wanted = std::regex_search(name + "/fill", selected) || std::regex_search(name + "/numpy", selected);
                if (wanted) {
                    if (!numpy) numpy = std::make_unique<NumpyPeer>();
                    SlabFill fill(p, d, m);
                    fill.Run();
                    numpy->Run(kPlanes[p], d, m.name);
                    std::vector<double> ours, theirs;
                    for (int r = 0; r < kRepetitions; ++r) {
                        ours.push_back(fill.Run());
                        theirs.push_back(numpy->Run(kPlanes[p], d, m.name));
                    }
                    const std::int64_t bytes = std::int64_t(d) * std::int64_t(kSliceSamples) * 2;
                    RegisterMedian(name + "/fill", Median(ours), bytes);
                    if (*std::min_element(theirs.begin(), theirs.end()) >= 0)
                        RegisterMedian(name + "/numpy", Median(theirs), bytes);
                    else
                        std::fprintf(stderr, "mpr_slab_bench: numpy failed on %s\n", name.c_str());
                }
                if (d == 1) break;
            }
    numpy.reset();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
