// Helpers of the records tests: running the oracles and harness tools,
// scratch folders, and DICOM files and DICOMDIR items built in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dicom/files/TanDicomFileObject.h"

namespace records_test {

struct CommandResult {
    int status = -1;
    std::string out;  // standard output
};

// Runs a shell command, capturing its standard output.
CommandResult Run(const std::string& command);
std::string Quote(const std::string& text);

// Paths of the sample data, of the fileset harness and of the pydicom walk.
std::string TestData(const std::string& relative);
std::string FilesetTool();
std::string PydicomWalk(const std::string& dicomdir);  // the walk's output; fails the test on error
// The walks of several DICOMDIRs in one run of pydicom, in the order given.
std::vector<std::string> PydicomWalks(const std::vector<std::string>& dicomdirs);
// The walk through the stored offsets of a DICOMDIR we wrote: the file loads
// as pydicom's FileSet and every record is reached; fails the test otherwise.
std::string PydicomOffsetWalk(const std::string& dicomdir);
std::string FilesetList(const std::string& dicomdir);  // `fileset list` output; fails the test on error
// dcmdump's messages (stderr) for a file and its exit status folded in: ""
// when it reads the file without a warning or error.
std::string DcmdumpComplaints(const std::string& path);

// A scratch folder removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

// A data set element given as tag and text value(s).
struct TextElement {
    std::uint32_t tag;
    std::string text;
};

// A file object whose meta group holds (0002,0002), (0002,0003), (0002,0010)
// and whose data set holds the elements (made through the explicit VR
// little endian factory, in tag order).
std::unique_ptr<QVN_dicom::TanDicomFileObject> MakeFile(const std::string& sopClass, const std::string& sopInstance,
                                                        std::initializer_list<TextElement> elements);
// Adds a sequence of items, each holding the given elements, to a data set.
void AddSequence(QVN_dicom::TanDDESet& set, std::uint32_t tag,
                 const std::vector<std::vector<TextElement>>& items);

// A DICOMDIR item: (0004,1400) 0, (0004,1410) `inUse`, (0004,1420) 0,
// (0004,1430) `type` (left out when `type` is null), then the elements.
QVN_dicom::iDDE* MakeRecordItem(const char* type, std::initializer_list<TextElement> elements = {},
                                std::uint16_t inUse = 0xFFFF);
// A record item of `type` (null: none) whose key (Patient ID, Study or
// Series Instance UID, Private Record UID or Referenced SOP Instance UID, by
// the type) is "1.2.826.0.1." followed by `n`.
QVN_dicom::iDDE* MakeKeyedRecordItem(const char* type, int n, std::uint16_t inUse = 0xFFFF);
// A DICOMDIR file object (meta group naming the directory class) whose
// (0004,1220) holds the items in order.
std::unique_ptr<QVN_dicom::TanDicomFileObject> MakeDicomDir(const std::vector<QVN_dicom::iDDE*>& items);

// Reads a file whole; fails the test when it cannot be read.
std::unique_ptr<QVN_dicom::TanDicomFileObject> ReadWhole(const std::string& path);
std::vector<unsigned char> FileBytes(const std::string& path);

}  // namespace records_test
