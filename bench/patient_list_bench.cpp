// Sort and Join of merged query lists of patients x 3 studies x 5 series, at
// 1,000 and 10,000 patients side by side: the time should grow about linearly
// (ten times the input at most fifteen times the time).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "records/patients/TabPatientList.h"
#include "records/patients/TabPatientListTools.h"

namespace {

constexpr int kStudies = 3;
constexpr int kSeries = 5;

// A query reply: patients `first` to `first + count - 1`; each series holds
// `records` image records. With `newSeries`, every study gains a series the
// other replies do not have.
std::unique_ptr<TabPatientList> Reply(int first, int count, unsigned seed, bool newSeries, int records)
{
    std::mt19937 rng(seed);
    const char* modalities[] = {"CT", "MR", "US", "CR", "PT"};
    auto list = std::make_unique<TabPatientList>();
    list->FPatients.reserve(static_cast<std::size_t>(count));
    for (int p = first; p < first + count; ++p) {
        auto patient = std::make_unique<TabPatientContainerNode>();
        patient->SetField(0, "PID" + std::to_string(p));
        patient->SetField(1, "NAME^" + std::to_string(rng() % static_cast<unsigned>(count / 2 + 1)));
        patient->SetField(2, "19600102");
        for (int s = 0; s < kStudies; ++s) {
            auto study = std::make_unique<TabStudyContainerNode>();
            const std::string studyUid = "1.2.840.10008." + std::to_string(p) + "." + std::to_string(s);
            study->SetField(1, studyUid);
            study->SetField(2, "20050307");
            study->SetField(4, "CT,MR");
            for (int x = 0; x < kSeries + (newSeries ? 1 : 0); ++x) {
                auto series = std::make_unique<TabSeriesContainerNode>(100, 0);
                series->SetField(0, std::to_string(rng() % 20 + 1));
                series->SetField(1, studyUid + "." + std::to_string(newSeries && x == kSeries ? 99 : x));
                series->SetField(4, modalities[rng() % 5]);
                for (int r = 0; r < records; ++r) {
                    auto record = std::make_unique<TabDICOMFileInfo>();
                    record->FFileName.Set("IM" + std::to_string(r));
                    series->AddImage(TabImageRecord(std::move(record)));
                }
                study->AddSeries(std::move(series));
            }
            patient->AddStudy(std::move(study));
        }
        list->FPatients.push_back(std::move(patient));
    }
    return list;
}

// Reads and writes a buffer larger than the caches, so that the list to be
// sorted or joined is not in them (the lists of 1,000 patients fit in them,
// those of 10,000 do not).
void EvictCaches()
{
    static std::vector<unsigned char> buffer(64u << 20);
    for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
    benchmark::ClobberMemory();
}

std::unique_ptr<TabPatientList> Copy(const TabPatientList& list)
{
    auto copy = std::make_unique<TabPatientList>();
    copy->FPatients.reserve(list.FPatients.size());
    for (const auto& p : list.FPatients) copy->FPatients.push_back(p->Clone());
    return copy;
}

// The tab holds patients 0..n-1; the reply repeats the second half of them
// (with a new series in every study) and
// brings as many new patients.
void BM_Join(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto tab = Reply(0, n, 1, false, 0);
    auto reply = Reply(n / 2, n, 2, true, 0);
    TabPatientListTools tools;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = Copy(*tab);
        if (state.range(1)) EvictCaches();
        state.ResumeTiming();
        tools.Join(*target, *reply);
        benchmark::DoNotOptimize(target->FPatients.size());
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

void BM_Sort(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto merged = Reply(0, n, 3, false, 0);
    TabPatientListTools tools;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = Copy(*merged);
        if (state.range(1)) EvictCaches();
        state.ResumeTiming();
        tools.Sort(*list);
        benchmark::DoNotOptimize(list->FPatients.front().get());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

// Arguments: patients, and whether the list starts out of the caches (1) or
// just built and still in them as far as they hold it (0).
BENCHMARK(BM_Join)->ArgsProduct({{1000, 10000}, {0, 1}})->ArgNames({"patients", "cold"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->ArgsProduct({{1000, 10000}, {0, 1}})->ArgNames({"patients", "cold"})->Unit(benchmark::kMillisecond);

}  // namespace

// Freed trees stay with the process between iterations, so that each run
// measures the join and sort rather than the system's page faults for memory
// given back and taken again (--release-memory measures with them).
int main(int argc, char** argv)
{
    bool release = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--release-memory") release = true;
    if (!release) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
