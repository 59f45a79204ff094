// Test helpers: DICOM files made with DCMTK's dump2dcm or byte by byte, and
// records filled from them both ways (header read and whole read).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dicom/DicomBytes.h"
#include "records/images/TabDICOMFileWriteRead.h"
#include "records/images/TanImageDicomFileInfo.h"

namespace recordtest {

using testbytes::Bytes;

// The python3 that has pydicom (Debian's), whatever python3 comes first on PATH.
inline const char* Python() { return "/usr/bin/python3"; }

// Runs dump2dcm over the dump text (elements of a CT image, Rows/Columns 2 x 2
// of 16 bits, are added unless `bare`); `pixels` bytes of Pixel Data with
// values 0, 1, 2, ... are appended when not 0. Returns the file's path.
std::string Dump2Dcm(const testbytes::TempDir& dir, const std::string& name, const std::string& dump,
                     std::size_t pixels = 8, const std::string& options = "+te", bool bare = false);

// Fills a record both ways; expects the same record and validity from both,
// and hands back the header-read one.
std::unique_ptr<TanImageDicomFileInfo> Fill(const std::string& path, const std::string& recordName = std::string());

// File offset of the Pixel Data value when it is the file's last element.
inline std::uint64_t NativeOffset(const std::string& path, std::uint64_t length)
{
    auto bytes = testbytes::ReadBytes(path);
    return bytes ? bytes->size() - length : 0;
}

}  // namespace recordtest
