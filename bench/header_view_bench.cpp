// The header window's listing of one file at 500, 5,000 and 20,000 elements
// (private elements written by pydicom, run through /usr/bin/python3): the
// grid filled from a listing already read (ShowInfo), the whole road from the
// file (read, list, show), and DCMTK's dcmdump listing the same file (a
// process of its own, output discarded), in one run. Target: the whole road
// within twice dcmdump's time.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "ui/tools/TDicomFileInfoFrame.h"

namespace {

namespace fs = std::filesystem;

// One generated file per element count, made once per run.
const std::string& FileOf(int elements)
{
    // A map's nodes stay put when others are added, so the references handed out here stay valid
    // while files for further counts are made.
    static std::map<int, std::string> files;
    // The process id keeps two runs at once apart. main builds the same path again to delete the
    // folder, so the two expressions must stay alike.
    static const fs::path folder = fs::temp_directory_path() / ("header_view_bench_" + std::to_string(::getpid()));
    auto it = files.find(elements);
    if (it != files.end()) return it->second;
    fs::create_directories(folder);
    const std::string path = (folder / ("elements_" + std::to_string(elements) + ".dcm")).string();
    // Each odd group takes one creator element and up to 0xEFFF values. For n = 500, left starts
    // at 488: the creator and 487 values bring it to 0 in group 0x0009. All three counts fit in
    // that group; the step to the next one is first needed above 61,452.
    const std::string script =
        "import sys\n"
        "from pydicom.dataset import FileDataset, FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
        "n = int(sys.argv[2])\n"
        "m = FileMetaDataset(); m.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
        "m.MediaStorageSOPInstanceUID = generate_uid(); m.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "d = FileDataset(sys.argv[1], {}, file_meta=m, preamble=bytes(128))\n"
        "d.is_little_endian = True; d.is_implicit_VR = False\n"
        "d.PatientName = 'Bench^Header'; d.PatientID = 'B1'\n"
        "d.SOPClassUID = m.MediaStorageSOPClassUID; d.SOPInstanceUID = m.MediaStorageSOPInstanceUID\n"
        "left = n - 12\n"
        "group = 0x0009\n"
        "while left > 0:\n"
        "    d.add_new((group, 0x0010), 'LO', 'BENCH')\n"
        "    for e in range(min(left - 1, 0xEFFF)):\n"
        "        d.add_new((group, 0x1000 + e), 'LO', 'value %d of the header listing' % e)\n"
        "    left -= min(left - 1, 0xEFFF) + 1\n"
        "    group += 2\n"
        "d.save_as(sys.argv[1], write_like_original=False)\n";
    const std::string scriptPath = (folder / "make.py").string();
    FILE* f = std::fopen(scriptPath.c_str(), "wb");
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
    const std::string command =
        "/usr/bin/python3 '" + scriptPath + "' '" + path + "' " + std::to_string(elements) + " > /dev/null 2>&1";
    // A failure is kept as an empty path, so Python is not started again for that count; callers
    // take the empty path as no file and skip.
    if (std::system(command.c_str()) != 0) return files[elements] = std::string();
    return files[elements] = path;
}

// Reads and lists in one step, for the timed loop of BM_ReadListShow and the set-up of
// BM_ShowInfo. An empty string from ReadFile counts as success, and a listing without rows as
// failure.
bool List(const std::string& path, QVN_dicom::TanDicomFileObjectInfo& info)
{
    QVN_dicom::TanDicomFileObject file;
    if (!file.ReadFile(path).empty()) return false;
    file.Dump(info);
    return info.GetRowCount() > 0;
}

void BM_ShowInfo(benchmark::State& state)
{
    const std::string& path = FileOf(int(state.range(0)));
    QVN_dicom::TanDicomFileObjectInfo info;
    // The empty path is tested first, so List runs only on a generated file. This one reading lies
    // before the loop and is not timed.
    if (path.empty() || !List(path, info)) return state.SkipWithError("no generated file");
    TDicomFileInfoFrame frame(nullptr);
    frame.SetBounds(0, 0, 420, 300);
    for (auto _ : state) benchmark::DoNotOptimize(frame.ShowInfo(info));
    state.counters["rows"] = info.GetRowCount();
}

void BM_ReadListShow(benchmark::State& state)
{
    const std::string& path = FileOf(int(state.range(0)));
    if (path.empty()) return state.SkipWithError("no generated file");
    // The frame is made once, outside the timed loop, with the same bounds as in BM_ShowInfo, so
    // the two differ by the reading and listing.
    TDicomFileInfoFrame frame(nullptr);
    frame.SetBounds(0, 0, 420, 300);
    for (auto _ : state) {
        // A fresh listing each pass keeps rows of the last one out; making and destroying it is
        // part of the time.
        QVN_dicom::TanDicomFileObjectInfo info;
        if (!List(path, info)) return state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(frame.ShowInfo(info));
    }
}

// The time includes starting a shell and the dcmdump process. That work is done in child
// processes, so the wall time is the one to compare, not this process's CPU time.
void BM_Dcmdump(benchmark::State& state)
{
    const std::string& path = FileOf(int(state.range(0)));
    if (path.empty()) return state.SkipWithError("no generated file");
    const std::string command = "dcmdump '" + path + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) return state.SkipWithError("dcmdump failed");
}

BENCHMARK(BM_ShowInfo)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListShow)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dcmdump)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is made, which picks its platform then; offscreen lets
    // the frames work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Runs after the last benchmark, as they share the files. With the error code a failed removal
    // does not throw.
    fs::remove_all(fs::temp_directory_path() / ("header_view_bench_" + std::to_string(::getpid())), ec);
    return 0;
}
