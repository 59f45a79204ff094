// Opening a DICOMDIR of 100,000 records and building its record tree, against
// DCMTK's dcmdump parsing the same file (output discarded), in one run.
//
// The directory is generated once into a temporary folder: 10 patients of 10
// studies of 10 series of 97 images (100,110 records), written by the
// directory object.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "dicom/elements/TanDDESet.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "records/filesets/TanDicomDirObject.h"

using namespace QVN_dicom;

namespace {

// Builds in memory the header of one image, without Pixel Data; nothing is written to disk. The
// indices make the UIDs unique: patient 3, study 4, series 5, image 6 give a study UID ending in
// .3.4, a series UID in .3.4.5 and an instance UID in .3.4.5.6.
std::unique_ptr<TanDicomFileObject> ImageFile(int patient, int study, int series, int image)
{
    auto file = std::make_unique<TanDicomFileObject>();
    iDDEFactory& f = DirectoryFactory();
    const std::string base = "1.2.826.0.1.3680043.9." + std::to_string(patient) + "." + std::to_string(study);
    file->FMeta.InsertSorted(f.NewElement(0x0002, 0x0002, {"1.2.840.10008.5.1.4.1.1.2"}));
    // The instance UID is put in the meta group only; the data set elements below do not repeat
    // it.
    file->FMeta.InsertSorted(f.NewElement(0x0002, 0x0003, {base + "." + std::to_string(series) + "." + std::to_string(image)}));
    file->FMeta.InsertSorted(f.NewElement(0x0002, 0x0010, {"1.2.840.10008.1.2.1"}));
    const struct {
        std::uint16_t g, e;
        std::string v;
    } elements[] = {
        {0x0008, 0x0005, "ISO_IR 100"},     {0x0008, 0x0008, "ORIGINAL\\PRIMARY\\AXIAL"},
        {0x0008, 0x0012, "20240101"},       {0x0008, 0x0013, "120000"},
        {0x0008, 0x0020, "20240101"},       {0x0008, 0x0030, "120000"},
        {0x0008, 0x0060, "CT"},             {0x0008, 0x1030, "Benchmark study"},
        {0x0010, 0x0010, "Patient^" + std::to_string(patient)}, {0x0010, 0x0020, "ID" + std::to_string(patient)},
        {0x0020, 0x000D, base},             {0x0020, 0x000E, base + "." + std::to_string(series)},
        {0x0020, 0x0011, std::to_string(series)}, {0x0020, 0x0013, std::to_string(image)},
    };
    for (const auto& e : elements) file->FData.InsertSorted(f.NewElement(e.g, e.e, {e.v}));
    return file;
}

// Owns the temporary folder and the DICOMDIR in it: the constructor builds and saves the
// directory, the destructor deletes the folder.
class Directory {
public:
    Directory()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array, copied to FFolder
        // only after the call.
        char pattern[] = "/tmp/orvenix-dicomdir-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        FFolder = pattern;
        TanDicomDirObject dir;
        auto& patients = dir.DirectoryInfo().FRecords.FPatient;
        for (int p = 0; p < 10; ++p) {
            // A null pointer means the record of this level is still to be made. The first image
            // below it creates the record and the others reuse it, so patient 0 is made once for
            // its 9,700 images. The loops append 10 + 100 + 1,000 + 97,000 = 98,110 records.
            TanPatientIE* patient = nullptr;
            for (int s = 0; s < 10; ++s) {
                TanStudyIE* study = nullptr;
                for (int e = 0; e < 10; ++e) {
                    TanSeriesIE* series = nullptr;
                    for (int i = 0; i < 97; ++i) {
                        auto file = ImageFile(p, s, e, i);
                        if (!patient) patient = patients.Append(std::make_unique<TanPatientIE>(*file));
                        if (!study) study = patient->FStudy.Append(std::make_unique<TanStudyIE>(*file));
                        if (!series) series = study->FSeries.Append(std::make_unique<TanSeriesIE>(*file));
                        char id[64];
                        // A file ID separates its components with backslashes, as in P3\S4\E5\I96.
                        // No such image files exist; the directory only names them.
                        std::snprintf(id, sizeof id, "P%d\\S%d\\E%d\\I%d", p, s, e, i);
                        series->FImage.Append(std::make_unique<TanImageIE>(*file, id));
                    }
                }
            }
        }
        // Save returns an error text, empty on success. Path() relies on FFolder being set above.
        if (!dir.Save(Path()).empty()) std::abort();
    }
    ~Directory() { std::filesystem::remove_all(FFolder); }
    std::string Path() const { return FFolder + "/DICOMDIR"; }

private:
    std::string FFolder;
};

// Built on the first call and kept until the process exits, so both benchmarks read the same file.
// Callers fetch the path before their timed loop to keep the generation out of the measurement.
const Directory& Generated()
{
    static Directory directory;
    return directory;
}

void BM_OpenAndBuildTree(benchmark::State& state)
{
    const std::string path = Generated().Path();
    for (auto _ : state) {
        // Both objects are made inside the loop, so freeing the elements and the record tree is
        // timed as well.
        TanDicomFileObject file;
        if (!file.ReadFile(path).empty()) state.SkipWithError("read failed");
        TanDicomDirObject dir(file);
        benchmark::DoNotOptimize(dir.DirectoryInfo().FRecords.FPatient.Count());
    }
}
BENCHMARK(BM_OpenAndBuildTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Dcmdump(benchmark::State& state)
{
    // The measured time includes starting the shell and the dcmdump process, not parsing alone.
    const std::string command = "dcmdump " + Generated().Path() + " > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("dcmdump failed");
}
// The work is done in a child process, which this process's CPU time does not cover, so wall-clock
// time is used here and in the case compared with it.
BENCHMARK(BM_Dcmdump)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
