// Patient's Names of the character-set sample files, read with this library
// and decoded by their Specific Character Set, against pydicom's decoding.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanItems.h"
#include "dicom/elements/TanVRCode.h"
#include "dicom/files/TanDicomFileObject.h"
#include "records/patients/TabPatientList.h"

namespace {

using QVN_dicom::iDDE;
using QVN_dicom::TanDDESet;

constexpr std::uint32_t kCharacterSet = 0x00080005;
constexpr std::uint32_t kPatientName = 0x00100010;

const char* const kFiles[] = {
    "chrArab",      "chrFren",     "chrFrenMulti", "chrGerm",           "chrGreek", "chrH31",
    "chrH32",       "chrHbrw",     "chrI2",        "chrJapMulti",       "chrJapMultiExplicitIR6",
    "chrKoreanMulti", "chrRuss",   "chrSQEncoding", "chrSQEncoding1",   "chrX1",    "chrX2",
};
// Files whose code extensions iconv cannot decode, with the reason: none of
// the sample files; every code element they use (ISO 8859 parts, JIS X 0201,
// JIS X 0208, KS X 1001, GB 18030, UTF-8) has an iconv encoding.

std::string Path(const std::string& name)
{
    return std::string(ORVENIX_TESTDATA) + "/files/pydicom__charset_files_" + name + ".dcm";
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The names pydicom decodes, by file, as hexadecimal UTF-8: the data set's
// Patient's Name, or else that of the first sequence item holding one.
std::map<std::string, std::string> PydicomNames()
{
    std::string script =
        "import sys, pydicom\n"
        "def name(ds):\n"
        "    if 'PatientName' in ds: return str(ds.PatientName)\n"
        "    for e in ds:\n"
        "        if e.VR == 'SQ':\n"
        "            for item in e.value:\n"
        "                n = name(item)\n"
        "                if n is not None: return n\n"
        "    return None\n"
        "for f in sys.argv[1:]:\n"
        "    ds = pydicom.dcmread(f)\n"
        "    ds.decode()\n"
        "    n = name(ds)\n"
        "    print(f.split('charset_files_')[1][:-4], (n or '').encode('utf-8').hex())\n";
    const std::string scriptPath = std::string(ORVENIX_BINARY_DIR) + "/charset_names.py";
    if (FILE* f = std::fopen(scriptPath.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    std::string command = "/usr/bin/python3 " + scriptPath;
    for (const char* name : kFiles) command += " " + Path(name);
    std::map<std::string, std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const std::size_t space = text.find(' ');
        if (space != std::string::npos) names[text.substr(0, space)] = text.substr(space + 1);
    }
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

struct FoundName {
    bool found = false;
    std::string bytes;
    std::string characterSet;
};

// The Patient's Name of a set (or of the first sequence item holding one) with
// the Specific Character Set that applies to it.
FoundName FindName(TanDDESet& set, const std::string& inherited)
{
    FoundName result;
    std::string characterSet = inherited;
    if (iDDE* cs = set.Find(kCharacterSet)) characterSet = cs->GetText();
    if (iDDE* pn = set.Find(kPatientName)) {
        result.found = true;
        // The value as stored, less its padding: a leading escape sequence is
        // part of the name.
        const unsigned char* data = pn->Data();
        std::string bytes(data ? reinterpret_cast<const char*>(data) : "", data ? pn->ByteLength() : 0);
        while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
        result.bytes = bytes;
        result.characterSet = characterSet;
        return result;
    }
    for (int i = 0; i < set.Count(); ++i) {
        iDDE* e = set.At(i);
        if (!e || e->VR() != QVN_dicom::VR_SQ) continue;
        QVN_dicom::TanDDESequenceValue* sequence = e->AsSequence();
        if (!sequence) continue;
        QVN_dicom::TanItems items(sequence);
        for (int j = 0; j < items.Count(); ++j) {
            if (QVN_dicom::TanDDEItemValue* item = items.Item(j)) {
                FoundName inner = FindName(*item, characterSet);
                if (inner.found) return inner;
            }
        }
    }
    return result;
}

TEST(CharsetFiles, PatientNamesDecodeAsPydicomDecodesThem)
{
    const std::map<std::string, std::string> expected = PydicomNames();
    ASSERT_EQ(expected.size(), std::size(kFiles)) << "pydicom (python3-pydicom) did not read every file";
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        QVN_dicom::TanDicomFileObject object;
        ASSERT_EQ(object.ReadFile(Path(file)), "");
        const FoundName name = FindName(object.FData, "");
        ASSERT_TRUE(name.found);
        // Through a patient container, as the patient lists show it.
        TabPatientContainer patient;
        patient.SetField(1, name.bytes);
        patient.SetField(4, name.characterSet);
        std::string decoded = patient.GetUnicodeField(1);
        // pydicom leaves out empty component groups at the end of a name.
        while (!decoded.empty() && decoded.back() == '=') decoded.pop_back();
        EXPECT_EQ(Hex(decoded), expected.at(file)) << name.characterSet << ": " << decoded;
    }
}

}  // namespace
