// fileset build FOLDER [--errors DIR]: builds the file set of FOLDER, writes
// its DICOMDIR and "StatInfo.dat", and prints one line per file:
//   added<TAB>NAME
//   refused<TAB>NAME<TAB>TEXT[<TAB>moved<TAB>DESTINATION]
//   displaced<TAB>NAME<TAB>by<TAB>KEPT[<TAB>moved<TAB>DESTINATION]
//   skipped<TAB>NAME<TAB>TEXT             (no regular file: not read)
//   norecord<TAB>FILE ID<TAB>TEXT         (an image "StatInfo.dat" holds no record of)
// and the service's log lines on standard error.
// Exits 1, with the service's text on standard error, when a file was refused,
// a file could not be saved or a record that should exist could not be
// written. A file that holds no image (no Pixel Data: a structured report, a
// presentation state) is no failure: its norecord line is all.
#include <cstdio>
#include <cstring>
#include <string>

#include "FilesetCommand.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/images/TanImageDicomFileInfo.h"

using namespace QVN_dicom;

namespace {

int RunBuild(int argc, char** argv)
{
    std::string folder, errors;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--errors") == 0 && i + 1 < argc) errors = argv[++i];
        else if (folder.empty()) folder = argv[i];
        else folder.clear(), i = argc;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: fileset build FOLDER [--errors DIR]\n");
        return 2;
    }
    TanDicomFileSet set(errors);
    set.OnFileResult = [](const std::string& name, const std::string& text, const std::string& moved) {
        if (text.empty()) std::printf("added\t%s\n", name.c_str());
        else if (moved.empty()) std::printf("refused\t%s\t%s\n", name.c_str(), text.c_str());
        else std::printf("refused\t%s\t%s\tmoved\t%s\n", name.c_str(), text.c_str(), moved.c_str());
    };
    set.OnDisplaced = [](const std::string& loser, const std::string& winner, const std::string& moved) {
        if (moved.empty()) std::printf("displaced\t%s\tby\t%s\n", loser.c_str(), winner.c_str());
        else std::printf("displaced\t%s\tby\t%s\tmoved\t%s\n", loser.c_str(), winner.c_str(), moved.c_str());
    };
    set.OnSkipped = [](const std::string& name, const std::string& text) {
        std::printf("skipped\t%s\t%s\n", name.c_str(), text.c_str());
    };
    // Records missing for another reason than a file without an image.
    int missing = 0;
    set.OnImageWithoutRecord = [&missing](const std::string& fileId, const std::string& text) {
        std::printf("norecord\t%s\t%s\n", fileId.c_str(), text.c_str());
        if (text != TanImageDicomFileInfo::kNoPixelData) ++missing;
    };
    set.OnLog = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    bool ok = set.BuildFromFolder(folder);
    if (!ok) std::fprintf(stderr, "%s\n", set.LastError().c_str());
    if (!set.SaveDicomDir()) {
        std::fprintf(stderr, "%s\n", set.LastError().c_str());
        ok = false;
    }
    // Written whole, its only gaps files that hold no image: a success.
    if (!set.SaveStatInfo() && (set.LastError() != TanDicomFileSet::kStatInfoError || missing > 0)) {
        std::fprintf(stderr, "%s\n", set.LastError().c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}

const FilesetCommand kBuild("build", "build FOLDER [--errors DIR]", RunBuild);

}  // namespace
