// The DICOMDIR as written: the empty directory byte by byte, the instance
// UID, repeated saves, and the check of external readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "records/filesets/TanDicomDirObject.h"

using namespace QVN_dicom;
using namespace records_test;

namespace {

// Takes ints so that character literals and numbers can be mixed in one list; each must fit in a
// byte.
void Put(std::vector<unsigned char>& v, std::initializer_list<int> bytes)
{
    for (int b : bytes) v.push_back(static_cast<unsigned char>(b));
}
void Put(std::vector<unsigned char>& v, const std::string& text) { v.insert(v.end(), text.begin(), text.end()); }

// The 382 bytes of an empty DICOMDIR; the 20 time characters of (0002,0003)
// (bytes 220 to 239) are written as '?'.
std::vector<unsigned char> EmptyDirectory()
{
    std::vector<unsigned char> v(128, 0);
    Put(v, "DICM");
    // The group length 172 counts what follows this element up to the end of group 0002: 14 + 28 +
    // 54 + 28 + 34 + 14 bytes.
    Put(v, {0x02, 0x00, 0x00, 0x00, 'U', 'L', 4, 0, 172, 0, 0, 0});
    Put(v, {0x02, 0x00, 0x01, 0x00, 'O', 'B', 0, 0, 2, 0, 0, 0, 0x00, 0x01});
    Put(v, {0x02, 0x00, 0x02, 0x00, 'U', 'I', 20, 0});
    Put(v, "1.2.840.10008.1.3.10");
    Put(v, {0x02, 0x00, 0x03, 0x00, 'U', 'I', 46, 0});
    Put(v, "1.2.376.99999.1.1.20041017" + std::string(20, '?'));
    Put(v, {0x02, 0x00, 0x10, 0x00, 'U', 'I', 20, 0});
    // UI values are padded to an even length with a zero byte, here from 19 to 20. It is appended
    // as a character because a zero inside the literal would end the conversion to std::string.
    Put(v, std::string("1.2.840.10008.1.2.1") + '\0');
    Put(v, {0x02, 0x00, 0x12, 0x00, 'U', 'I', 26, 0});
    Put(v, "1.2.376.99999.1.1.20041017");
    Put(v, {0x02, 0x00, 0x13, 0x00, 'S', 'H', 6, 0});
    Put(v, "QVN_V3");
    Put(v, {0x04, 0x00, 0x30, 0x11, 'C', 'S', 12, 0});
    Put(v, "DFS_FSU_QVN ");
    Put(v, {0x04, 0x00, 0x00, 0x12, 'U', 'L', 4, 0, 0, 0, 0, 0});
    Put(v, {0x04, 0x00, 0x02, 0x12, 'U', 'L', 4, 0, 0, 0, 0, 0});
    Put(v, {0x04, 0x00, 0x12, 0x12, 'U', 'S', 2, 0, 0, 0});
    Put(v, {0x04, 0x00, 0x20, 0x12, 'S', 'Q', 0, 0, 0, 0, 0, 0});
    return v;
}

// The value of (0002,0003) starts at 194: 128 preamble bytes, 4 for DICM, elements of 12, 14 and
// 28 bytes, and an 8-byte header. Its fixed prefix takes 26 characters, so the time starts at 194
// + 26 = 220.
constexpr std::size_t kTimeStart = 220;
constexpr std::size_t kTimeLength = 20;

// True when the 20 characters are ".yyyymmdd.1hhnnsszzz" of a plausible moment.
bool IsTimeStamp(const std::string& t)
{
    // The 1 before the hour keeps that component from starting with 0: 09:30 gives 10930..., where
    // 0930... would break the UID rule below. The size test comes first so that the indexing stays
    // in range.
    if (t.size() != 20 || t[0] != '.' || t[9] != '.' || t[10] != '1') return false;
    for (std::size_t i : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u})
        if (t[i] < '0' || t[i] > '9') return false;
    // Each position was checked to be a digit above, so stoi cannot throw here.
    const int month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(7, 2));
    const int hour = std::stoi(t.substr(11, 2)), minute = std::stoi(t.substr(13, 2)), second = std::stoi(t.substr(15, 2));
    return t[1] != '0' && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 && second < 61;
}

// A UID of at most 64 characters, digits and dots, no empty component and no
// component of two or more characters starting with 0.
bool IsValidUID(const std::string& uid)
{
    if (uid.empty() || uid.size() > 64) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = uid.find('.', start);
        // After a trailing dot, start equals the size and substr gives an empty part, so "1.2." is
        // refused. A lone 0 passes, as in "1.0.2", while "1.02" does not.
        const std::string part = uid.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
        if (part.size() > 1 && part[0] == '0') return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

TEST(DicomDirFormat, EmptyDirectoryIsThe382PinnedBytes)
{
    ScratchDir dir;
    TanDicomDirObject object;
    ASSERT_TRUE(object.IsValid());
    ASSERT_EQ(object.Save(dir / "DICOMDIR"), "");
    std::vector<unsigned char> bytes = FileBytes(dir / "DICOMDIR");
    // Fatal on a mismatch, because the fixed offsets below index into these bytes.
    ASSERT_EQ(bytes.size(), 382u);
    const std::string stamp(bytes.begin() + kTimeStart, bytes.begin() + kTimeStart + kTimeLength);
    EXPECT_TRUE(IsTimeStamp(stamp)) << stamp;
    const std::vector<unsigned char> expected = EmptyDirectory();
    ASSERT_EQ(expected.size(), 382u);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The expected bytes hold only '?' here; the time was checked by its form above.
        if (i >= kTimeStart && i < kTimeStart + kTimeLength) continue;
        EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    }
    // The whole UID, 26 prefix characters and 20 of time, has to be valid as one piece.
    const std::string uid(bytes.begin() + 194, bytes.begin() + 240);
    EXPECT_TRUE(IsValidUID(uid)) << uid;
    EXPECT_EQ(DcmdumpComplaints(dir / "DICOMDIR"), "");
    EXPECT_EQ(PydicomWalk(dir / "DICOMDIR"), "");
    // With no records in the directory, both listings are empty, and an empty text is also what a
    // check without complaints gives.
    EXPECT_EQ(FilesetList(dir / "DICOMDIR"), "");
}

TEST(DicomDirFormat, TwoSavesDifferOnlyInTheTimeStamp)
{
    ScratchDir dir;
    TanDicomDirObject object;
    ASSERT_EQ(object.Save(dir / "A"), "");
    ASSERT_EQ(object.Save(dir / "B"), "");
    const auto a = FileBytes(dir / "A"), b = FileBytes(dir / "B");
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The stamps may differ but need not, so saves that fall on the same moment pass too.
        if (i < kTimeStart || i >= kTimeStart + kTimeLength) {
            EXPECT_EQ(a[i], b[i]) << "byte " << i;
        }
    }
}

TEST(DicomDirFormat, InstanceUIDKeepsItsLengthAndValidity)
{
    for (int i = 0; i < 3; ++i) {
        const std::string uid = TanFileMetaInfo::NewInstanceUID();
        EXPECT_EQ(uid.size(), 46u);
        EXPECT_TRUE(IsValidUID(uid)) << uid;
        // Skips the 26-character prefix, which leaves exactly the 20 characters IsTimeStamp
        // expects.
        EXPECT_TRUE(IsTimeStamp(uid.substr(26))) << uid;
    }
}

TEST(DicomDirFormat, SaveIntoMissingFolderFailsWithTheText)
{
    ScratchDir dir;
    TanDicomDirObject object;
    const std::string path = dir / "missing/DICOMDIR";
    // Save reports failure through its returned text, which names the path as given; an empty text
    // means success. The same object is then saved to a folder that exists.
    EXPECT_EQ(object.Save(path), "Can't save the file \"" + path + "\".");
    EXPECT_EQ(object.Save(dir / "DICOMDIR"), "");  // still intact
}

TEST(DicomDirFormat, ImageFileOpenedAsDirectoryIsNotValid)
{
    auto file = ReadWhole(TestData("files/pydicom__test_files_CT_small.dcm"));
    // Construction from an ordinary image file succeeds, and only IsValid tells that it is no
    // directory.
    TanDicomDirObject object(*file);
    EXPECT_FALSE(object.IsValid());
    // The error stream is merged into the output so that the message is found whichever stream the
    // tool writes it to.
    CommandResult r = records_test::Run(Quote(FilesetTool()) + " list " + Quote(TestData("files/pydicom__test_files_CT_small.dcm")) + " 2>&1");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("isn't Dicom Directory File."), std::string::npos) << r.out;
}
