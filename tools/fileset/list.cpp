// fileset list DICOMDIR: the record tree of a DICOMDIR in pre-order, one line
// per record, two spaces of indent per level: the record type, then every
// element after (0004,1430) as gggg,eeee=value (a sequence as its item count),
// tab-separated.
//
// fileset list --patients FOLDER/DICOMDIR [FIELD=PATTERN ...]: the patient list
// the file-set service fills from the DICOMDIR (image records and file names),
// filtered when fields are given (keys PATIENT_NAME, PATIENT_ID, ...,
// STUDY_DATE_FROM and STUDY_DATE_TO as yyyymmdd). One line per patient,
// study and series, indented by two spaces per level, texts tab-separated;
// a series line ends with first=, images=, others= and folder=.
#include <cstdio>
#include <string>
#include <vector>

#include "FilesetCommand.h"
#include "PatientListText.h"
#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanItems.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/TextFormat.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/filesets/TanDicomDirObject.h"
#include "records/filesets/TanDicomFileSet.h"

using namespace QVN_dicom;

namespace {

void AppendRecord(std::string& out, const TanDirectoryRecord& record, std::size_t depth)
{
    out.append(depth * 2, ' ');
    out += RecordTypeText(record.Kind());
    const TanDDESet* elements = record.Elements();
    bool after = false;
    for (int i = 0; elements && i < elements->Count(); ++i) {
        const iDDE* e = elements->At(i);
        if (!e) continue;
        if (!after) {
            after = e->Tag() == 0x00041430;
            continue;
        }
        if (e->Tag() == 0xFFFEE00D) continue;
        out += '\t';
        out += platform::ToHex(e->Group(), 4);
        out += ',';
        out += platform::ToHex(e->Element(), 4);
        out += '=';
        if (e->Cast<TanDDESequenceValue>()) out += platform::ToDecimal(static_cast<std::int64_t>(TanItems(e->Cast<TanDDESequenceValue>()).Count()));
        else out += platform::Trim(e->GetText());
    }
    out += '\n';
}

int RunPatients(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fileset list --patients FOLDER/DICOMDIR [FIELD=PATTERN ...]\n");
        return 2;
    }
    TabFiltersContainer filter;
    for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
    bool filtered = false;
    for (int a = 3; a < argc; ++a) {
        if (!patientlisttext::SetFilterArgument(filter, argv[a])) {
            std::fprintf(stderr, "unknown filter field: %s\n", argv[a]);
            return 2;
        }
        filtered = true;
    }
    TanDicomFileSet set;
    set.OnLog = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (!set.OpenDicomDir(argv[2])) {
        std::fprintf(stderr, "%s\n", set.LastError().c_str());
        return 1;
    }
    TabPatientList list(3);
    if (!(filtered ? set.FillPatientListFiltered(list, filter) : set.FillPatientList(list))) {
        std::fprintf(stderr, "%s\n", set.LastError().c_str());
        return 1;
    }
    const std::string out = patientlisttext::Text(list);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunList(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--patients") return RunPatients(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fileset list DICOMDIR\n");
        return 2;
    }
    const std::string path = argv[1];
    TanDicomFileObject file;
    const std::string error = file.ReadFile(path);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TanDicomDirObject dir(file);
    if (!dir.IsValid()) {
        std::fprintf(stderr, "The file \"%s\" isn't Dicom Directory File.\n", path.c_str());
        return 1;
    }
    std::string out;
    struct Pending {
        const TanDirectoryRecord* record;
        std::size_t depth;
    };
    std::vector<Pending> stack;
    const auto pushChildren = [&stack](TanChildSets sets, std::size_t depth) {
        for (auto s = sets.rbegin(); s != sets.rend(); ++s)
            for (auto r = (*s)->Records().rbegin(); r != (*s)->Records().rend(); ++r) stack.push_back({*r, depth});
    };
    pushChildren(dir.DirectoryInfo().FRecords.RootSets(), 0);
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        AppendRecord(out, *p.record, p.depth);
        pushChildren(p.record->ChildSets(), p.depth + 1);
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!dir.DirectoryInfo().FRecords.ReadNote().empty())
        std::fprintf(stderr, "%s\n", dir.DirectoryInfo().FRecords.ReadNote().c_str());
    const std::string& readError = dir.DirectoryInfo().FRecords.ReadError();
    if (!readError.empty()) {
        std::fprintf(stderr, "%s\n", readError.c_str());
        return 1;
    }
    return 0;
}

const FilesetCommand kList("list", "list DICOMDIR | list --patients FOLDER/DICOMDIR [FIELD=PATTERN ...]", RunList);

}  // namespace
