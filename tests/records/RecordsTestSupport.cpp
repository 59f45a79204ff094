/*
 * Runs command line tools through the shell for the records tests and builds DICOM files,
 * sequences and directory records in memory. The tool helpers quote their paths, hand the command
 * to Run and return its output; most also note a non-zero exit as a non-fatal failure. The
 * builders make elements with DirectoryFactory and put them into sets: MakeDicomDir starts from
 * MakeFile and strings together items such as those from MakeRecordItem.
 */
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/wait.h>

#include "dicom/elements/TanDDESet.h"
#include "dicom/encoding/iDDEFactory.h"
#include "records/filesets/TanDirectoryRecord.h"

using namespace QVN_dicom;

namespace records_test {

// Collects standard output only; a command that wants its error text kept has to redirect it. If
// the pipe cannot be opened, the result comes back as it was constructed.
CommandResult Run(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit code and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Nothing can be escaped inside single quotes in the shell, so each quote closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string TestData(const std::string& relative) { return std::string(ORVENIX_TESTDATA) + "/" + relative; }

std::string FilesetTool() { return std::string(ORVENIX_BINARY_DIR) + "/tools/fileset"; }

std::string PydicomWalk(const std::string& dicomdir)
{
    const std::string script = (std::filesystem::path(ORVENIX_SOURCE_DIR) / "tests" / "records" / "fileset_walk.py").string();
    CommandResult r = Run("/usr/bin/python3 " + Quote(script) + " " + Quote(dicomdir));
    EXPECT_EQ(r.status, 0) << "pydicom's FileSet could not walk " << dicomdir;
    return r.out;
}

std::vector<std::string> PydicomWalks(const std::vector<std::string>& dicomdirs)
{
    const std::string script = (std::filesystem::path(ORVENIX_SOURCE_DIR) / "tests" / "records" / "fileset_walk.py").string();
    std::string command = "/usr/bin/python3 " + Quote(script);
    for (const std::string& dicomdir : dicomdirs) command += " " + Quote(dicomdir);
    if (dicomdirs.size() == 1) command += " " + Quote(dicomdirs[0]);  // two names: the "#end" lines are written
    CommandResult r = Run(command);
    EXPECT_EQ(r.status, 0) << "pydicom's FileSet could not walk one of " << dicomdirs.size() << " DICOMDIRs";
    // One walk is open from the start and each "#end" opens another, so there is always at least
    // one entry to write to and to remove afterwards.
    std::vector<std::string> walks(1);
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line == "#end") walks.emplace_back();
        else walks.back() += line + "\n";
    }
    walks.pop_back();  // after the last "#end"
    // Gives exactly one walk per DICOMDIR asked for. With a single name it drops the second,
    // identical walk; if the script stopped early, the missing ones become empty strings.
    walks.resize(dicomdirs.size());
    return walks;
}

std::string PydicomOffsetWalk(const std::string& dicomdir)
{
    const std::string script = (std::filesystem::path(ORVENIX_SOURCE_DIR) / "tests" / "records" / "fileset_walk.py").string();
    CommandResult r = Run("/usr/bin/python3 " + Quote(script) + " --all " + Quote(dicomdir));
    EXPECT_EQ(r.status, 0) << "pydicom does not reach every record of " << dicomdir << " through its offsets";
    return r.out;
}

std::string FilesetList(const std::string& dicomdir)
{
    CommandResult r = Run(Quote(FilesetTool()) + " list " + Quote(dicomdir));
    EXPECT_EQ(r.status, 0) << "fileset list failed on " << dicomdir;
    return r.out;
}

std::string DcmdumpComplaints(const std::string& path)
{
    // The order of the redirections matters: errors are first sent to the pipe, then the normal
    // dump is thrown away. Swapped, both would be lost. An empty result means no complaint and
    // exit status 0.
    CommandResult r = Run("dcmdump " + Quote(path) + " 2>&1 >/dev/null");
    if (r.status != 0) r.out += "(dcmdump exit status " + std::to_string(r.status) + ")";
    return r.out;
}

ScratchDir::ScratchDir()
{
    std::random_device rd;
    // Random numbers in the name keep test processes that run side by side out of each other's
    // directories.
    FPath = std::filesystem::temp_directory_path() /
            ("orvenix-records-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(FPath);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // The overload with an error code does not throw, which matters in a destructor; a directory
    // that cannot be removed is left behind silently.
    std::filesystem::remove_all(FPath, ec);
}

namespace {

iDDE* NewText(std::uint32_t tag, const std::string& text)
{
    // The upper half of the tag is the group and the lower half the element: 0x00100020 gives 0010
    // and 0020.
    return DirectoryFactory().NewElement(static_cast<std::uint16_t>(tag >> 16), static_cast<std::uint16_t>(tag),
                                         {text});
}

void AddElements(TanDDESet& set, std::initializer_list<TextElement> elements)
{
    for (const TextElement& e : elements) {
        iDDE* made = NewText(e.tag, e.text);
        // A null element is reported and then skipped, so the rest of the list is still added.
        EXPECT_NE(made, nullptr);
        if (made) {
            EXPECT_TRUE(set.InsertSorted(made));
        }
    }
}

}  // namespace

// The elements may be given in any order, since each is inserted sorted. The meta part always gets
// the class, the instance and the transfer syntax.
std::unique_ptr<TanDicomFileObject> MakeFile(const std::string& sopClass, const std::string& sopInstance,
                                             std::initializer_list<TextElement> elements)
{
    auto file = std::make_unique<TanDicomFileObject>();
    AddElements(file->FMeta, {{0x00020002, sopClass}, {0x00020003, sopInstance}, {0x00020010, "1.2.840.10008.1.2.1"}});
    AddElements(file->FData, elements);
    file->FData.SetType(2);
    return file;
}

// Each inner vector becomes one item, in the order given. The sequence is filled first and put
// into the set last.
void AddSequence(TanDDESet& set, std::uint32_t tag, const std::vector<std::vector<TextElement>>& items)
{
    iDDEFactory& f = DirectoryFactory();
    iDDE* sequence = f.NewSequence(static_cast<std::uint16_t>(tag >> 16), static_cast<std::uint16_t>(tag), false);
    ASSERT_NE(sequence, nullptr);
    for (const auto& elements : items) {
        iDDE* item = f.NewItem(false);
        for (const TextElement& e : elements) item->Cast<TanDDEItemValue>()->InsertSorted(NewText(e.tag, e.text));
        sequence->Cast<TanDDESequenceValue>()->Append(item);
    }
    set.InsertSorted(sequence);
}

// The leading elements are appended in ascending order, so the sorted insertion of the others
// finds an ordered list. A null type leaves out (0004,1430), which gives a record without a type.
iDDE* MakeRecordItem(const char* type, std::initializer_list<TextElement> elements, std::uint16_t inUse)
{
    iDDEFactory& f = DirectoryFactory();
    iDDE* item = f.NewItem(false);
    auto* list = item->Cast<TanDDEItemValue>();
    list->Append(f.NewElement(0x0004, 0x1400, {0u}));
    list->Append(f.NewElement(0x0004, 0x1410, {static_cast<unsigned>(inUse)}));
    list->Append(f.NewElement(0x0004, 0x1420, {0u}));
    if (type) list->Append(f.NewElement(0x0004, 0x1430, {type}));
    for (const TextElement& e : elements) list->InsertSorted(NewText(e.tag, e.text));
    return item;
}

// Gives the record one identifying key that suits its type, with n making it distinct: n = 5
// yields 1.2.826.0.1.5. Any other type, and a null one, falls through to (0004,1511).
iDDE* MakeKeyedRecordItem(const char* type, int n, std::uint16_t inUse)
{
    const std::string t = type ? type : "";
    const std::uint32_t tag = t == "PATIENT" ? 0x00100020
                              : t == "STUDY"   ? 0x0020000D
                              : t == "SERIES"  ? 0x0020000E
                              : t == "PRIVATE" ? 0x00041432
                                               : 0x00041511;
    return MakeRecordItem(type, {{tag, "1.2.826.0.1." + std::to_string(n)}}, inUse);
}

// Items go into the sequence in the order given, and the offsets are all left at 0, so nothing
// here links the records into a tree.
std::unique_ptr<TanDicomFileObject> MakeDicomDir(const std::vector<iDDE*>& items)
{
    auto file = MakeFile("1.2.840.10008.1.3.10", "1.2.3", {});
    iDDEFactory& f = DirectoryFactory();
    file->FData.InsertSorted(f.NewElement(0x0004, 0x1130, {"TEST"}));
    file->FData.InsertSorted(f.NewElement(0x0004, 0x1200, {0u}));
    file->FData.InsertSorted(f.NewElement(0x0004, 0x1202, {0u}));
    file->FData.InsertSorted(f.NewElement(0x0004, 0x1212, {0u}));
    iDDE* sequence = f.NewSequence(0x0004, 0x1220, false);
    for (iDDE* item : items) sequence->Cast<TanDDESequenceValue>()->Append(item);
    file->FData.InsertSorted(sequence);
    return file;
}

// ReadFile answers with an error text that is empty on success. The object is returned either way,
// so callers never get null but may get a partly filled file.
std::unique_ptr<TanDicomFileObject> ReadWhole(const std::string& path)
{
    auto file = std::make_unique<TanDicomFileObject>();
    const std::string error = file->ReadFile(path);
    EXPECT_EQ(error, "") << path;
    return file;
}

// The stream buffer iterators take every byte, blanks included. A file that cannot be opened gives
// an empty vector, not an error.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace records_test
