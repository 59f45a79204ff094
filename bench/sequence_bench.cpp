// A sequence of 50,000 items, each holding two elements: built through the
// element factory, written, and read back through the data-set factory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/encoding/TanIOD.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

using namespace QVN_dicom;

namespace {

constexpr int kItems = 50000;

// A data set of explicit VR little endian holding (0008,1140) with kItems
// items of (0008,1150) and (0008,1155).
std::unique_ptr<TanIOD> BuildDataSet(int items) {
  TanDDEFactory maker(TS_EXPLICIT_LE);
  iDDEFactory& f = *maker.Get();
  auto set = std::make_unique<TanIOD>();
  set->SetType(TS_EXPLICIT_LE);
  set->InsertSorted(f.NewElement(0x0008, 0x0060, {"CT"}));
  iDDE* sequence = f.NewSequence(0x0008, 0x1140, true);
  TanDDESet* list = sequence->AsSequence();
  for (int i = 0; i < items; ++i) {
    iDDE* item = f.NewItem(false);
    TanDDESet* elements = item->AsItem();
    elements->InsertSorted(f.NewElement(0x0008, 0x1150, {"1.2.840.10008.5.1.4.1.1.2"}));
    elements->InsertSorted(f.NewElement(0x0008, 0x1155, {"1.2.3.4.5.6.7.8." + std::to_string(i)}));
    list->InsertAt(list->Count() - 1, item);  // before the Sequence Delimitation Item
  }
  set->InsertSorted(sequence);
  set->InsertSorted(f.NewElement(0x0010, 0x0010, {"DOE^JOHN"}));
  return set;
}

std::vector<unsigned char> Encode(const TanIOD& set) {
  std::vector<unsigned char> bytes(set.ByteLength());
  set.WriteElements(bytes.data());
  return bytes;
}

void BM_BuildSequence(benchmark::State& state) {
  for (auto _ : state) {
    auto set = BuildDataSet(kItems);
    benchmark::DoNotOptimize(set->ByteLength());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BuildSequence)->Unit(benchmark::kMillisecond);

void BM_WriteSequence(benchmark::State& state) {
  const auto set = BuildDataSet(kItems);
  std::vector<unsigned char> bytes(set->ByteLength());
  for (auto _ : state) {
    set->WriteElements(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteSequence)->Unit(benchmark::kMillisecond);

void BM_ReadSequence(benchmark::State& state) {
  const std::vector<unsigned char> bytes = Encode(*BuildDataSet(kItems));
  for (auto _ : state) {
    TanIODFactory factory(TS_EXPLICIT_LE);
    TanIOD set;
    set.SetType(TS_EXPLICIT_LE);
    std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    if (!factory.Get()->ReadIOD(set, bytes.data(), length, false) || set.Count() != 3) {
      state.SkipWithError("the sequence did not read back");
      break;
    }
    benchmark::DoNotOptimize(set.ByteLength());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadSequence)->Unit(benchmark::kMillisecond);

// Read, build anew and write, one after another, as one task.
void BM_ReadBuildWriteSequence(benchmark::State& state) {
  const std::vector<unsigned char> bytes = Encode(*BuildDataSet(kItems));
  for (auto _ : state) {
    TanIODFactory factory(TS_EXPLICIT_LE);
    TanIOD read;
    read.SetType(TS_EXPLICIT_LE);
    std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    factory.Get()->ReadIOD(read, bytes.data(), length, false);
    auto built = BuildDataSet(kItems);
    std::vector<unsigned char> out = Encode(*built);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReadBuildWriteSequence)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
