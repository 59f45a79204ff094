// fileset build FOLDER [--errors DIR]: builds the file set of FOLDER, writes
// its DICOMDIR and "StatInfo.dat", and prints one line per file once both are
// written:
//   added<TAB>NAME
//   refused<TAB>NAME<TAB>TEXT[<TAB>moved<TAB>DESTINATION]
//   displaced<TAB>NAME<TAB>by<TAB>KEPT[<TAB>moved<TAB>DESTINATION]
//   skipped<TAB>NAME<TAB>TEXT             (no regular file: not read)
//   norecord<TAB>FILE ID<TAB>TEXT         (an image "StatInfo.dat" holds no record of)
// An image of the directory whose record "StatInfo.dat" lacks (but for a file
// without Pixel Data, whose norecord line follows its added line) is listed by
// its norecord line alone, in place of its added line. The service's log
// lines go to standard error.
// Exits 1, with the service's text on standard error, when a file was refused,
// a file could not be saved or a record that should exist is not in
// "StatInfo.dat" (then said with how many). A file that holds no image (no
// Pixel Data: a structured report, a presentation state) is no failure: its
// norecord line is all.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FilesetCommand.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/images/TanImageDicomFileInfo.h"

using namespace QVN_dicom;

namespace {

// The file ID a directory gives a file of the folder: its name with "\"
// between components.
std::string FileIdOfName(std::string name)
{
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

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
    // The lines in the order the build met their files; an added line keeps
    // its file ID, for the norecord line that may take its place.
    struct Line {
        std::string text;
        std::string addedId;
    };
    std::vector<Line> lines;
    set.OnFileResult = [&lines](const std::string& name, const std::string& text, const std::string& moved) {
        if (text.empty()) lines.push_back({"added\t" + name, FileIdOfName(name)});
        else if (moved.empty()) lines.push_back({"refused\t" + name + "\t" + text, {}});
        else lines.push_back({"refused\t" + name + "\t" + text + "\tmoved\t" + moved, {}});
    };
    set.OnDisplaced = [&lines](const std::string& loser, const std::string& winner, const std::string& moved) {
        if (moved.empty()) lines.push_back({"displaced\t" + loser + "\tby\t" + winner, {}});
        else lines.push_back({"displaced\t" + loser + "\tby\t" + winner + "\tmoved\t" + moved, {}});
    };
    set.OnSkipped = [&lines](const std::string& name, const std::string& text) {
        lines.push_back({"skipped\t" + name + "\t" + text, {}});
    };
    // Records missing for another reason than a file without an image.
    int missing = 0;
    // The file ID of a record missing for a failure ("" for a file without
    // Pixel Data), and the line.
    std::vector<std::pair<std::string, std::string>> norecords;
    set.OnImageWithoutRecord = [&](const std::string& fileId, const std::string& text) {
        // A file without Pixel Data is no failure: its added line stays.
        const bool failure = text != TanImageDicomFileInfo::kNoPixelData;
        norecords.emplace_back(failure ? fileId : std::string(), "norecord\t" + fileId + "\t" + text);
        if (failure) ++missing;
    };
    set.OnLog = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    bool ok = set.BuildFromFolder(folder);
    std::string said;
    if (!ok) said += set.LastError() + "\n";
    if (!set.SaveDicomDir()) {
        said += set.LastError() + "\n";
        ok = false;
    }
    // Written whole, its only gaps files that hold no image: a success.
    if (!set.SaveStatInfo()) {
        if (set.LastError() != TanDicomFileSet::kStatInfoError) {
            said += set.LastError() + "\n";
            ok = false;
        } else if (missing > 0) {
            said += "\"StatInfo.dat\" is saved without the records of " + std::to_string(missing) +
                    (missing == 1 ? " image.\n" : " images.\n");
            ok = false;
        }
    }
    std::map<std::string, std::size_t> without;
    for (std::size_t i = 0; i < norecords.size(); ++i)
        if (!norecords[i].first.empty()) without.emplace(norecords[i].first, i);
    std::vector<bool> listed(norecords.size(), false);
    for (const Line& line : lines) {
        const auto found = line.addedId.empty() ? without.end() : without.find(line.addedId);
        if (found == without.end() || listed[found->second]) {
            std::printf("%s\n", line.text.c_str());
            continue;
        }
        listed[found->second] = true;
        std::printf("%s\n", norecords[found->second].second.c_str());
    }
    for (std::size_t i = 0; i < norecords.size(); ++i)
        if (!listed[i]) std::printf("%s\n", norecords[i].second.c_str());
    std::fflush(stdout);
    std::fputs(said.c_str(), stderr);
    return ok ? 0 : 1;
}

const FilesetCommand kBuild("build", "build FOLDER [--errors DIR]", RunBuild);

}  // namespace
