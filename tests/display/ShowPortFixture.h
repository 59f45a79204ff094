#pragma once
// A sample file as the viewer core would show it: its series node, its record
// and the displayable image object, with a loader that answers frame and
// lookup-table requests at once from the file.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "dicom/elements/TanDDE.h"
#include "dicom/files/TanDicomFileObject.h"
#include "display/canvas/TabCanvasBasis.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "records/patients/TabPatientList.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "platform/FileRange.h"

namespace fixture {

inline std::string SamplePath(const std::string& name) { return std::string(ORVENIX_TESTDATA) + "/files/" + name; }

// The record of a file as a series of `folder` holds it.
inline std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> ReadRecord(const std::string& folder,
                                                                           const std::string& name,
                                                                           TabSeriesContainerNode* series)
{
    TanImageDicomFileInfo read(folder + name, name);
    if (!read.FValid) return nullptr;
    auto record = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>(&read);
    QVN_dicom::TanDicomFileObject header;
    if (header.ReadHeader(folder + name).empty())
        if (QVN_dicom::iDDE* e = header.FData.Find(0x00280103)) record->FPixelRepresentation = e->GetUShort();
    record->FSeries = series;
    return record;
}

// Answers the object's requests from the file at once.
inline void ConnectLoader(TnaAvailableDicomObjectBasis& object, std::vector<std::string>* log = nullptr)
{
    TnaAvailableDicomObjectBasis* o = &object;
    object.GetShowPort()->OnLoadFrame = [o, log](const std::string& path, std::uint64_t offset, std::uint64_t length,
                                                 TnaPixelsBuffer* destination, TabSeriesContainerNode*) {
        if (log) log->push_back("frame " + path + " " + std::to_string(offset) + " " + std::to_string(length));
        std::vector<std::uint8_t> bytes = platform::ReadFileRange(path, offset, length);
        destination->CopyReply(bytes.data(), bytes.size());
        o->GetShowPort()->OnFrameLoaded();
    };
    object.OnReadLUT = [log](const std::string& path, std::int32_t offset, std::int32_t count,
                             TnaAvailableDicomObjectBasis* image, std::uint8_t* destination, TabSeriesContainerNode*) {
        if (log) log->push_back("lut " + path + " " + std::to_string(offset) + " " + std::to_string(count));
        std::vector<std::uint8_t> bytes = platform::ReadFileRange(path, std::uint64_t(offset), std::uint64_t(count));
        std::copy(bytes.begin(), bytes.end(), destination);
        image->OnLUTDataLoaded();
    };
}

struct Image {
    TabSeriesContainerNode series;
    std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> record;
    std::unique_ptr<TnaAvailableDicomObjectUsual> object;
    std::vector<std::string> log;

    explicit Image(const std::string& name, std::int32_t frame = 0)
    {
        series.FFolder = std::string(ORVENIX_TESTDATA) + "/files/";
        record = ReadRecord(series.FFolder, name, &series);
        if (!record) return;
        object = std::make_unique<TnaAvailableDicomObjectUsual>(record.get());
        object->GetShowPort()->GetMultiFrame()->SetFrame(frame);
        ConnectLoader(*object, &log);
        object->RequestLUTData();
        object->GetShowPort()->AllocateBuffer();
    }
    TiaShowPortBasis* Port() const { return object->GetShowPort(); }
};

// The canvas bitmap as a 32-bit image.
inline QImage CanvasPicture(const TabCanvasBasis& canvas)
{
    return canvas.GetBitmap()->Bitmap().convertToFormat(QImage::Format_RGB32);
}

}  // namespace fixture
