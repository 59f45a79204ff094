// Per-image records made by IMAGE records of a DICOMDIR read from a file set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "RecordsTestSupport.h"
#include "records/filesets/TanDicomDirObject.h"

using namespace QVN_dicom;
using namespace records_test;
namespace fs = std::filesystem;

namespace {

// Flattens the patient, study, series and image levels into one list, in directory order. The
// pointers come from the directory's own tree, so use them only while dir is alive.
std::vector<TanImageIE*> Images(const TanDicomDirObject& dir)
{
    std::vector<TanImageIE*> images;
    const auto& patients = dir.DirectoryInfo().FRecords.FPatient;
    for (int p = 0; p < patients.Count(); ++p)
        for (int s = 0; s < patients.At(p)->FStudy.Count(); ++s)
            for (int e = 0; e < patients.At(p)->FStudy.At(s)->FSeries.Count(); ++e) {
                const auto& set = patients.At(p)->FStudy.At(s)->FSeries.At(e)->FImage;
                for (int i = 0; i < set.Count(); ++i) images.push_back(set.At(i));
            }
    return images;
}

}  // namespace

TEST(ImageFileInfo, RecordsOfEveryImageOutliveTheDirectory)
{
    const std::string folder = TestData("filesets/pydicom_dicomdirtests");
    // The live count is shared by the whole process, so the test compares against this starting
    // value rather than zero.
    const int live = TanImageRecordFileInfo::Live();
    // Declared outside the inner block so that the records survive both dir and the bytes it was
    // read from.
    std::vector<std::unique_ptr<TanImageRecordFileInfo>> infos;
    {
        auto file = ReadWhole(folder + "/DICOMDIR");
        TanDicomDirObject dir(*file);
        const auto images = Images(dir);
        ASSERT_EQ(images.size(), 31u);
        for (TanImageIE* image : images) {
            std::unique_ptr<TanImageRecordFileInfo> info;
            // An empty string means success, and any other result is the error text. The null
            // check that follows must be an ASSERT because the next lines dereference info.
            ASSERT_EQ(image->CreateFileInfo(folder, info), "") << image->GetReferencedFileID();
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->FValid, 1);
            EXPECT_EQ(std::string(info->FFileName.View()), image->GetReferencedFileID());
            EXPECT_EQ(info->FRows, 16);
            infos.push_back(std::move(info));
        }
        // One live record per image, all still held by infos.
        EXPECT_EQ(TanImageRecordFileInfo::Live(), live + 31);
    }
    // The directory is gone; the per-image records are not.
    EXPECT_EQ(infos.front()->FColumns, 16);
    // Destroying the owners must bring the count back to the starting value, otherwise a record
    // has leaked.
    infos.clear();
    EXPECT_EQ(TanImageRecordFileInfo::Live(), live);
}

TEST(ImageFileInfo, FileIdsAreFoundOnMediaWrittenInOtherCase)
{
    ScratchDir scratch;
    const fs::path base = TestData("filesets/pydicom_dicomdirtests");
    for (auto& e : fs::recursive_directory_iterator(base / "98892001")) {
        std::string rel = fs::relative(e.path(), base).string();
        // Folds the path below base, so CT2N becomes ct2n while digits stay as they are. The
        // parameter is unsigned char because tolower is undefined for negative values.
        std::transform(rel.begin(), rel.end(), rel.begin(), [](unsigned char c) { return std::tolower(c); });
        // The iterator gives a directory before its contents, so the target folder exists when a
        // file is copied. The 98892001 folder itself is not visited, and create_directories makes
        // it as a parent.
        if (e.is_directory()) fs::create_directories(scratch.Path() / rel);
        else fs::copy_file(e.path(), scratch.Path() / rel);
    }
    auto file = ReadWhole(base.string() + "/DICOMDIR");
    TanDicomDirObject dir(*file);
    int found = 0, missing = 0;
    for (TanImageIE* image : Images(dir)) {
        std::unique_ptr<TanImageRecordFileInfo> info;
        const std::string error = image->CreateFileInfo(scratch.Path().string(), info);
        // rfind with position 0 is a prefix test. Only this folder was copied, so its 7 images
        // must be found and the other 24 of the 31 reported missing.
        if (image->GetReferencedFileID().rfind("98892001\\", 0) == 0) {
            EXPECT_EQ(error, "");
            ASSERT_NE(info, nullptr);
            // The record keeps the ID as the directory spells it, not the lower-case name found on
            // disk.
            EXPECT_EQ(std::string(info->FFileName.View()), image->GetReferencedFileID());
            ++found;
        } else {
            EXPECT_EQ(error, "The file \"" + image->GetReferencedFileID() + "\" is missing.");
            EXPECT_EQ(info, nullptr);
            ++missing;
        }
    }
    EXPECT_EQ(found, 7);
    EXPECT_EQ(missing, 24);
}

TEST(ImageFileInfo, UnsafeFileIdsCountAsMissing)
{
    const std::string folder = TestData("filesets/pydicom_dicomdirtests/98892001");
    // With their dot parts resolved, the first and third IDs would both lead to CT2N\6293 under
    // the folder, so the form of the ID alone must be enough to refuse it.
    for (const char* id : {"..\\98892001\\CT2N\\6293", "\\etc\\passwd", "CT2N\\.\\6293", ""}) {
        TanImageIE image(MakeRecordItem("IMAGE", {{0x00041500, id}}));
        std::unique_ptr<TanImageRecordFileInfo> info;
        EXPECT_NE(image.CreateFileInfo(folder, info), "") << id;
        EXPECT_EQ(info, nullptr);
    }
}
