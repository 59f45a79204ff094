/*
 * Makes DICOM test files by running dump2dcm over text, and reads a file into records in two modes
 * that must agree. Both helpers report trouble through non-fatal expectations, so they return a
 * path or a record even after a failure and the calling test goes on.
 */
#include "RecordFixtures.h"

#include <fstream>

namespace recordtest {

std::string Dump2Dcm(const testbytes::TempDir& dir, const std::string& name, const std::string& dump,
                     std::size_t pixels, const std::string& options, bool bare)
{
    std::string text = dump;
    if (!bare)
        text += "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [1.2.3.4.5]\n(0008,0060) CS [CT]\n"
                "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 2\n(0028,0011) US 2\n"
                "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n";
    if (pixels > 0) {
        Bytes raw(pixels);
        // The cast wraps past 255, so byte 256 holds 0 again.
        for (std::size_t i = 0; i < pixels; ++i) raw[i] = static_cast<unsigned char>(i);
        const std::string rawPath = dir.File(name + ".raw");
        EXPECT_TRUE(testbytes::WriteBytes(rawPath, raw));
        // The = form makes dump2dcm load the value from the named file, so the raw file has to
        // exist before the command runs.
        text += "(7fe0,0010) OB =" + rawPath + "\n";
    }
    const std::string dumpPath = dir.File(name + ".dump");
    const std::string out = dir.File(name + ".dcm");
    // The temporary stream is closed at the end of this statement, which flushes the text before
    // dump2dcm opens the file.
    std::ofstream(dumpPath) << text;
    const std::string command =
        "dump2dcm -q " + options + " " + testbytes::Quote(dumpPath) + " " + testbytes::Quote(out) + " 2>&1";
    std::string output;
    EXPECT_EQ(testbytes::RunCommand(command, &output), 0) << "dump2dcm failed: " << output << "\n" << text;
    return out;
}

std::unique_ptr<TanImageDicomFileInfo> Fill(const std::string& path, const std::string& recordName)
{
    auto fast = std::make_unique<TanImageDicomFileInfo>(path, recordName, TanImageDicomFileInfo::ReadMode::Header);
    TanImageDicomFileInfo whole(path, recordName, TanImageDicomFileInfo::ReadMode::Whole);
    // Validity is compared, not required, so a file that both modes reject passes here.
    EXPECT_EQ(fast->FValid, whole.FValid) << path << ": " << fast->FError << " / " << whole.FError;
    EXPECT_EQ(TabDICOMFileWriteRead::Encode(*fast), TabDICOMFileWriteRead::Encode(whole)) << path;
    EXPECT_EQ(fast->HasFrameTables(), whole.HasFrameTables()) << path;
    EXPECT_EQ(fast->FBigEndianPixels, whole.FBigEndianPixels) << path;
    EXPECT_EQ(fast->FSwappedBytePairs, whole.FSwappedBytePairs) << path;
    return fast;
}

}  // namespace recordtest
