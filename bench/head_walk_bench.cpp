// The first read's step-over of a head nested in private sequences of
// undefined length, each holding an item of undefined length that holds the
// next, 1 Ki, 10 Ki and 100 Ki levels deep (20 bytes a level): one nest never
// closed (the file ends inside it, as a copy interrupted leaves it), walked
// in one read and in reads of 64 KiB going on from each other; and as many
// levels in nests of 64 (as deep as the data set's reader reads), closed one
// after another before the image, walked in one read. Beside them, the
// ordinary heads the walk meets: the first 64 KiB of each sample file (the
// shared test data's files/), walked one after another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "records/images/TabImageFields.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(v >> (8 * k)));
}

// An explicit VR little endian element of a short header.
void Short(Bytes& out, std::uint16_t group, std::uint16_t element, const char* vr, const std::string& value)
{
    Put16(out, group);
    Put16(out, element);
    out.push_back(std::uint8_t(vr[0]));
    out.push_back(std::uint8_t(vr[1]));
    Put16(out, std::uint16_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

void US(Bytes& out, std::uint16_t element, std::uint16_t v)
{
    Short(out, 0x0028, element, "US", std::string{char(v & 0xFF), char(v >> 8)});
}

// The preamble, "DICM" and a meta group naming explicit VR little endian.
Bytes Part10Start()
{
    Bytes rest;
    Put16(rest, 0x0002);
    Put16(rest, 0x0001);
    rest.insert(rest.end(), {'O', 'B', 0, 0});
    Put32(rest, 2);
    rest.insert(rest.end(), {0, 1});
    Short(rest, 0x0002, 0x0002, "UI", std::string("1.2.840.10008.5.1.4.1.1.7", 25) + '\0');
    Short(rest, 0x0002, 0x0003, "UI", "1.2.3.4.5.6.7.8.");
    Short(rest, 0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0');
    Bytes out(128, 0);
    out.insert(out.end(), {'D', 'I', 'C', 'M'});
    Short(out, 0x0002, 0x0000, "UL", std::string(4, '\0'));
    const std::uint32_t length = std::uint32_t(rest.size());
    std::memcpy(out.data() + out.size() - 4, &length, 4);
    out.insert(out.end(), rest.begin(), rest.end());
    Short(out, 0x0008, 0x0060, "CS", "CT");
    return out;
}

void Open(Bytes& out, std::size_t levels)
{
    for (std::size_t k = 0; k < levels; ++k) {
        Put16(out, 0x0009);
        Put16(out, 0x1001);
        out.insert(out.end(), {'S', 'Q', 0, 0});
        Put32(out, 0xFFFFFFFFu);
        Put16(out, 0xFFFE);
        Put16(out, 0xE000);
        Put32(out, 0xFFFFFFFFu);
    }
}

void Close(Bytes& out, std::size_t levels)
{
    for (std::size_t k = 0; k < levels; ++k) {
        Put16(out, 0xFFFE);
        Put16(out, 0xE00D);
        Put32(out, 0);
        Put16(out, 0xFFFE);
        Put16(out, 0xE0DD);
        Put32(out, 0);
    }
}

// One nest of `levels`, never closed.
Bytes OpenNest(std::size_t levels)
{
    Bytes out = Part10Start();
    Open(out, levels);
    return out;
}

// `levels` in nests of 64, each closed, then a 2 x 2 16-bit image.
Bytes ClosedNests(std::size_t levels)
{
    Bytes out = Part10Start();
    for (std::size_t done = 0; done < levels; done += 64) {
        Open(out, std::min<std::size_t>(64, levels - done));
        Close(out, std::min<std::size_t>(64, levels - done));
    }
    US(out, 0x0002, 1);
    Short(out, 0x0028, 0x0004, "CS", "MONOCHROME2 ");
    US(out, 0x0010, 2);
    US(out, 0x0011, 2);
    US(out, 0x0100, 16);
    US(out, 0x0101, 16);
    US(out, 0x0102, 15);
    Put16(out, 0x7FE0);
    Put16(out, 0x0010);
    out.insert(out.end(), {'O', 'W', 0, 0});
    Put32(out, 8);
    out.insert(out.end(), 8, 0x21);
    return out;
}

void Report(benchmark::State& state, const Bytes& file, const TabHeadImage& head)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
    state.counters["levels"] = double(state.range(0));
    state.counters["file_bytes"] = double(file.size());
    state.counters["status"] = double(int(head.status));
}

void BM_HeadWalkOpenNest(benchmark::State& state)
{
    const Bytes file = OpenNest(std::size_t(state.range(0)));
    TabHeadImage head;
    for (auto _ : state) {
        head = ReadHeadImage(file.data(), file.size());
        benchmark::DoNotOptimize(head.status);
    }
    Report(state, file, head);
}
BENCHMARK(BM_HeadWalkOpenNest)->Arg(1024)->Arg(10240)->Arg(102400)->Unit(benchmark::kMillisecond);

void BM_HeadWalkOpenNestInReads(benchmark::State& state)
{
    constexpr std::size_t kRead = 64 << 10;
    const Bytes file = OpenNest(std::size_t(state.range(0)));
    TabHeadImage head;
    for (auto _ : state) {
        head = ReadHeadImage(file.data(), std::min(kRead, file.size()));
        while (head.status == TabHeadImage::Status::Cut && head.resumeAt != 0 && head.resumeAt < file.size()) {
            const std::size_t at = std::size_t(head.resumeAt);
            ContinueHeadImage(head, file.data() + at, std::min(kRead, file.size() - at));
        }
        benchmark::DoNotOptimize(head.status);
    }
    Report(state, file, head);
}
BENCHMARK(BM_HeadWalkOpenNestInReads)->Arg(1024)->Arg(10240)->Arg(102400)->Unit(benchmark::kMillisecond);

void BM_HeadWalkClosedNests(benchmark::State& state)
{
    const Bytes file = ClosedNests(std::size_t(state.range(0)));
    TabHeadImage head;
    for (auto _ : state) {
        head = ReadHeadImage(file.data(), file.size());
        benchmark::DoNotOptimize(head.status);
    }
    Report(state, file, head);
}
BENCHMARK(BM_HeadWalkClosedNests)->Arg(1024)->Arg(10240)->Arg(102400)->Unit(benchmark::kMillisecond);

// The first 64 KiB of each sample file, in name order.
std::vector<Bytes> SampleHeads()
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ORVENIX_TESTDATA) + "/files"))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> heads;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        Bytes head(64 << 10);
        in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        head.resize(std::size_t(in.gcount()));
        heads.push_back(std::move(head));
    }
    return heads;
}

void BM_HeadWalkSampleFiles(benchmark::State& state)
{
    const std::vector<Bytes> heads = SampleHeads();
    std::int64_t bytes = 0, read = 0;
    for (const Bytes& head : heads) bytes += std::int64_t(head.size());
    for (auto _ : state) {
        read = 0;
        for (const Bytes& head : heads) {
            const TabHeadImage walked = ReadHeadImage(head.data(), head.size());
            read += walked.status == TabHeadImage::Status::Read;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["files"] = double(heads.size());
    state.counters["read"] = double(read);
}
BENCHMARK(BM_HeadWalkSampleFiles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
