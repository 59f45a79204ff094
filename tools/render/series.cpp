// render --series: takes a folder's images as the slices of a reconstruction
// in the order the file-set builder gives its instances, checks that they
// form a volume, prepares every slice as its slice show port does, builds the
// three planes and draws one of them through its plane buffer. Its options
// are in render.cpp's usage text.
//
// .pgm: the plane after window/level at its default window (or width W and
// centre C), at zoom Z (1 by
// default) with the rows scaled by the plane's aspect. .raw: the plane's
// samples as filled, before window/level, top row first, little endian.
// --window sets the number of slices of the coronal and sagittal planes (all
// slices by default). A folder that is no volume exits with status 1 and the
// check's text.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/files/TanDicomFileObject.h"
#include "display/mpr/TnaAvailableDicomObjectMPR.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/mpr/TnaEnableMPR.h"
#include "display/view/TnaLUTProcessing.h"
#include "display/mpr/TnaMPRProcessing.h"
#include "display/pixels/TnaMonochromBuffer.h"
#include "display/mpr/TnaMonochromBufferMPR.h"
#include "display/pixels/TnaMultiFrame.h"
#include "display/view/TnaWindowLevel.h"
#include "display/canvas/iShowPortLink.h"
#include "records/filesets/TanGeneralDirectoryInfo.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "records/filesets/TanPatientIE.h"
#include "records/filesets/TanStudyIE.h"
#include "platform/FileRange.h"

namespace {

// Ends the whole process, so callers need no error return after it. Bad arguments pass status 2,
// all else keeps the default 1. std::exit runs no destructors of the callers' locals.
[[noreturn]] void SeriesFail(const std::string& message, int status = 1)
{
    std::fprintf(stderr, "render: %s\n", message.c_str());
    std::exit(status);
}

// Only a file that does not open ends the run. The number of bytes read is not compared with
// `length`, so callers must go by the size of the returned vector.
std::vector<std::uint8_t> ReadBytesOrFail(const std::string& path, std::uint64_t offset, std::uint64_t length)
{
    bool opened = false;
    std::vector<std::uint8_t> bytes = platform::ReadFileRange(path, offset, length, &opened);
    if (!opened) SeriesFail("cannot open " + path);
    return bytes;
}

// The image files of the folder's first series, in the order of the
// instances of a file set built from the folder.
std::vector<std::string> SeriesFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().filename() != "DICOMDIR")
            names.push_back(entry.path().filename().string());
    // A folder that cannot be opened gives an end iterator, so the loop above runs zero times and
    // the error is tested here, after it.
    if (ec) SeriesFail("cannot list " + folder + ": " + ec.message());
    // A directory iterator gives no fixed order; sorting by name makes the order in which files
    // enter the file set repeatable.
    std::sort(names.begin(), names.end());
    QVN_dicom::TanGeneralDirectoryInfo directory;
    for (const std::string& name : names) directory.AddFile(folder, name);
    std::vector<std::string> files;
    const auto& patients = directory.FRecords.FPatient;
    // The files.empty() test in the three outer loops stops the walk at the first series that has
    // images; a series without any is passed over.
    for (int p = 0; p < patients.Count() && files.empty(); ++p) {
        const auto& studies = patients.At(p)->FStudy;
        for (int s = 0; s < studies.Count() && files.empty(); ++s) {
            const auto& series = studies.At(s)->FSeries;
            for (int r = 0; r < series.Count() && files.empty(); ++r) {
                const auto& images = series.At(r)->FImage;
                for (int i = 0; i < images.Count(); ++i) {
                    std::string id = images.At(i)->GetReferencedFileID();
                    // A DICOM file ID separates its parts with backslashes: SUB\IMG1 becomes
                    // folder/SUB/IMG1.
                    std::replace(id.begin(), id.end(), '\\', '/');
                    files.push_back(folder + "/" + id);
                }
            }
        }
    }
    return files;
}

// DICOM's Pixel Representation is 0 for unsigned and 1 for signed samples. A header that cannot be
// read and one without the element both count as 0, with no message.
std::int32_t PixelRepresentationOf(const std::string& path)
{
    QVN_dicom::TanDicomFileObject header;
    if (header.ReadHeader(path).empty())
        if (QVN_dicom::iDDE* e = header.FData.Find(0x00280103)) return e->GetUShort();
    return 0;
}

// What a slice's show port gives its buffer.
class SlicePort : public iShowPortLink {
public:
    SlicePort(const TabDICOMFileInfo* record, std::int32_t pixelRepresentation)
        : FView(record->FColumns, record->FRows, false), FFrames(record)
    {
        // FLUT stays null when the record describes no table entries; PrepareSlice takes that as
        // "no table to read".
        if (TnaLUTProcessing::LayoutOf(*record).entries > 0)
            FLUT = std::make_unique<TnaLUTProcessing>(record, pixelRepresentation);
    }
    const TnaDicomProcessingBasis* GetDicomProcessing() const override { return &FView; }
    const TnaMultiFrame* GetMultiFrame() const override { return &FFrames; }
    // Slices carry no window: window/level belongs to the plane, through PlanePort.
    TnaWindowLevel* GetWindowLevel() const override { return nullptr; }
    // The table stays hidden until SetLoaded has been called, so a buffer asking earlier is told
    // there is none.
    const TnaLUTProcessing* GetLookupTable() const override { return FLUT && FLUT->IsLoaded() ? FLUT.get() : nullptr; }
    std::string GetFilePath() const override { return {}; }

    TnaDicomProcessingUsual FView;
    TnaMultiFrame FFrames;
    std::unique_ptr<TnaLUTProcessing> FLUT;
};

// What a plane's show port gives its buffer.
class PlanePort : public iShowPortLink {
public:
    PlanePort(const TabDICOMFileInfo* record, bool axial)
        : FView(record->FColumns, record->FRows, record->FRowSpacing, record->FColumnSpacing, axial)
    {
        // The geometry and the window/level are given each other's addresses, so a port must stay
        // where it was built and not be copied or moved.
        FWindowLevel.Attach(record, &FView, nullptr);
        FView.SetWindowLevel(&FWindowLevel);
    }
    const TnaDicomProcessingBasis* GetDicomProcessing() const override { return &FView; }
    const TnaMultiFrame* GetMultiFrame() const override { return nullptr; }
    // The getter is const but has to hand out a changeable object, hence the cast. It is the same
    // object on which RenderSeries sets the --wl values.
    TnaWindowLevel* GetWindowLevel() const override { return const_cast<TnaWindowLevel*>(&FWindowLevel); }
    const TnaLUTProcessing* GetLookupTable() const override { return nullptr; }
    std::string GetFilePath() const override { return {}; }

    TnaDicomProcessingMPR FView;
    TnaWindowLevel FWindowLevel;
};

// The port is built from the record, and the buffer from both. Members are destroyed in reverse
// order, so the buffer goes first and the record last; keep the declarations in this order.
struct Slice {
    std::unique_ptr<TanImageDicomFileInfo> record;
    std::unique_ptr<SlicePort> port;
    std::unique_ptr<TnaPixelsBuffer> buffer;
};

// Loads and prepares one slice as the slice show port does when its frame
// arrives: the frame goes into the main buffer and is preprocessed, rows
// left top first.
void PrepareSlice(Slice& slice, const std::string& path)
{
    SlicePort& port = *slice.port;
    // The table is filled and marked loaded before the frame is touched, because the port shows it
    // to the buffer only from then on.
    if (port.FLUT) {
        std::vector<std::uint8_t> bytes =
            ReadBytesOrFail(path, std::uint64_t(port.FLUT->GetDataOffset()), std::uint64_t(port.FLUT->GetDataSize()));
        // The smaller of the two sizes is copied: a short read leaves the table's tail as it was,
        // and a longer one cannot run past its end.
        std::memcpy(port.FLUT->GetTable(), bytes.data(),
                    std::min<std::size_t>(bytes.size(), std::size_t(port.FLUT->GetDataSize())));
        port.FLUT->SetLoaded();
    }
    TnaPixelsBuffer& buffer = *slice.buffer;
    std::uint64_t offset = 0, length = 0;
    bool requested = false;
    // Load reports through this callback which part of the file it wants. Nothing is read inside
    // it; the range is only noted, and the read follows once Load has returned.
    buffer.OnLoadFrame = [&](const std::string&, std::uint64_t o, std::uint64_t l, TnaPixelsBuffer*,
                             TabSeriesContainerNode*) {
        requested = true;
        offset = o;
        length = l;
    };
    buffer.AllocateMainBuffer();
    // Both tests are needed: if Load succeeded without calling back, offset and length would still
    // be 0 and an empty range would be read as the frame.
    if (!buffer.Load() || !requested) SeriesFail("no frame requested for " + path);
    std::vector<std::uint8_t> reply = ReadBytesOrFail(path, offset, length);
    // The size really read is passed on, not the length asked for; MarkFrameLoaded then decides
    // whether the frame counts as loaded.
    buffer.CopyReply(reply.data(), reply.size());
    if (!buffer.MarkFrameLoaded()) SeriesFail("frame of " + path + " not loaded");
    auto* mono = dynamic_cast<TnaMonochromBuffer*>(&buffer);
    if (mono == nullptr) SeriesFail(path + " is no monochrome image");
    mono->Preprocess(true);
}

bool HasSuffix(const std::string& s, const char* tail)
{
    // The length test comes first because s.size() - n would wrap around for a shorter string. For
    // "a.pgm" the comparison starts at 5 - 4 = 1. Case counts, so "a.PGM" does not match.
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::int32_t IntArgument(const char* text, const std::string& option)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end == text catches a text without digits, the empty one included; *end catches trailing
    // characters, as in "12x".
    if (end == text || *end != '\0') SeriesFail(option + " takes an integer", 2);
    // Values outside 32 bits are clamped instead of refused: where long has 64 bits, 3000000000
    // becomes 2147483647.
    return std::int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

int RenderSeries(int argc, char** argv)
{
    std::string folder, plane, mode = "copy", out;
    // A window of -1 means "not given" and leaves the slice count alone; a given 0 is passed on as
    // it is.
    std::int32_t index = 0, first = 0, depth = 1, window = -1;
    bool weighted = false, hasWindow = false;
    std::int32_t width = 0, centre = 0;
    double zoom = 1.0;
    std::string rotate;
    // Starts at argv[1], which is --series itself, so the folder is read like any other option's
    // value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves the loop's own i forward, so the value is not taken for an option in the next
        // round. Whatever follows is accepted as the value, even if it begins with a dash.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) SeriesFail("missing value after " + a, 2);
            return argv[++i];
        };
        if (a == "--series") folder = next();
        else if (a == "--plane") plane = next();
        else if (a == "--index") index = IntArgument(next(), a);
        else if (a == "--first") first = IntArgument(next(), a);
        else if (a == "--window") window = IntArgument(next(), a);
        else if (a == "--depth") depth = IntArgument(next(), a);
        else if (a == "--mode") mode = next();
        else if (a == "--weighted") weighted = true;
        else if (a == "--zoom") zoom = std::strtod(next(), nullptr);
        else if (a == "--rotate") rotate = next();
        else if (a == "--wl") {
            const std::string pair = next();
            // Splits at the first comma: "400,40" gives width 400 and centre 40. A second comma
            // stays in the centre's text, which IntArgument then refuses.
            const std::size_t comma = pair.find(',');
            if (comma == std::string::npos) SeriesFail("--wl takes W,C", 2);
            width = IntArgument(pair.substr(0, comma).c_str(), a);
            centre = IntArgument(pair.substr(comma + 1).c_str(), a);
            hasWindow = true;
        } else if (a == "-o") out = next();
        else SeriesFail("unknown option " + a, 2);
    }
    if (plane != "axial" && plane != "coronal" && plane != "sagittal")
        SeriesFail("--plane takes axial, coronal or sagittal", 2);
    if (mode != "copy" && mode != "max" && mode != "mean") SeriesFail("--mode takes copy, max or mean", 2);
    if (!rotate.empty() && rotate != "left" && rotate != "right") SeriesFail("--rotate takes left or right", 2);
    if (out.empty() || (!HasSuffix(out, ".pgm") && !HasSuffix(out, ".raw"))) SeriesFail("no output (-o OUT.pgm|.raw)", 2);
    // Written as !(zoom > 0.0) so that NaN is refused too. It also catches text that is no number,
    // which strtod turned into 0.
    if (!(zoom > 0.0) || zoom > 64.0) SeriesFail("--zoom out of range", 2);

    const std::vector<std::string> files = SeriesFiles(folder);
    if (files.empty()) SeriesFail("no images in " + folder);
    // The first file's value is used for every slice and for the planes.
    const std::int32_t pixelRepresentation = PixelRepresentationOf(files.front());

    // Sized once and declared before the planes and the plane buffer, which reach its records and
    // buffers by pointer or reference and so must be gone before it is.
    std::vector<Slice> slices(files.size());
    std::vector<const TabDICOMFileInfo*> records;
    for (std::size_t k = 0; k < files.size(); ++k) {
        slices[k].record = std::make_unique<TanImageDicomFileInfo>(files[k]);
        if (!slices[k].record->FValid) SeriesFail(files[k] + " not displayable: " + slices[k].record->FError);
        records.push_back(slices[k].record.get());
    }
    // An empty text means the records form a volume. The check needs records only, so a refused
    // folder costs no pixel reading; that is why the slices are prepared in a second loop.
    const std::string refusal = TnaEnableMPR().Check(records);
    if (!refusal.empty()) SeriesFail(refusal);

    for (std::size_t k = 0; k < files.size(); ++k) {
        slices[k].port = std::make_unique<SlicePort>(slices[k].record.get(), pixelRepresentation);
        slices[k].buffer = TnaPixelsBuffer::Create(slices[k].record.get(), slices[k].port.get(), pixelRepresentation);
        if (!slices[k].buffer) SeriesFail(files[k] + " is no monochrome image");
        PrepareSlice(slices[k], files[k]);
    }

    TnaAvailableDicomObjectMPRTop axial(&records, pixelRepresentation);
    TnaAvailableDicomObjectMPRFront coronal(&records, pixelRepresentation);
    TnaAvailableDicomObjectMPRSide sagittal(&records, pixelRepresentation);
    TnaAvailableDicomObjectMPR& object =
        plane == "axial" ? static_cast<TnaAvailableDicomObjectMPR&>(axial)
                         : plane == "coronal" ? static_cast<TnaAvailableDicomObjectMPR&>(coronal) : sagittal;
    const TabDICOMFileInfo* planeRecord = object.GetFileInfo();
    PlanePort port(planeRecord, plane == "axial");
    object.SetViewGeometry(&port.FView);
    // Limited to the slices there are: --window 500 on 120 slices sets 120.
    if (window >= 0) object.SetSliceCount(std::min<std::int32_t>(window, std::int32_t(records.size())));

    TnaMPRProcessing& processing = *object.GetProcessing();
    TsgMPRSingleAlgorithmContainer& slab = *processing.GetAlgorithm();
    // Copy mode takes a single slice whatever --depth says: --depth 5 --mode copy still gives 1.
    slab.FDepth = mode == "copy" ? 1 : depth;
    slab.FUniform = weighted ? 0 : 1;
    slab.FAverage = mode == "mean" ? 1 : 0;
    // Copy and mean both end with FAverage 1, so only max leaves it at 0.
    if (mode == "copy") slab.FAverage = 1;
    slab.FChanged = 1;
    processing.SetFirstSlice(first);
    processing.SetIndex(index);

    const TabDICOMFileInfo& first0 = *records.front();
    // The slices are looked up by number when asked for, and a number outside the set gives null.
    // Sample size, rows and columns come from the first record and stand for the whole set.
    TnaMonochromBufferMPR buffer(
        planeRecord, &port, &processing,
        TnaMonochromBufferMPR::MakeSliceSet(
            [&slices](std::int32_t k) -> const TnaPixelsBuffer* {
                return k >= 0 && std::size_t(k) < slices.size() ? slices[std::size_t(k)].buffer.get() : nullptr;
            },
            std::int32_t(records.size()), first0.FRows, first0.FColumns, first0.FBytesPerSample,
            pixelRepresentation));
    buffer.SetPixelRepresentation(pixelRepresentation);
    if (!buffer.GetRefusal().empty()) SeriesFail("plane refused: " + buffer.GetRefusal());
    buffer.AllocateMainBuffer();

    TnaDicomProcessingMPR& view = port.FView;
    // Turning comes before the canvas is measured, since IsTurned and the current width and height
    // are read below.
    if (rotate == "left") view.RotateLeft();
    if (rotate == "right") view.RotateRight();
    view.SetZoom(float(zoom));
    if (hasWindow) {
        port.FWindowLevel.SetLevel(centre);
        port.FWindowLevel.SetWindow(width);
    }
    // A canvas that holds the whole plane at the zoom, rows scaled by the aspect.
    const double aspect = view.GetAspect();
    const bool turned = view.IsTurned();
    // The aspect stretches the plane's rows, and after a quarter turn these run across the canvas,
    // so the factor moves from height to width. With zoom 1 and aspect 2.5, an unturned 512 x 100
    // plane gets 512 + 4 = 516 by 250 + 4 = 254.
    const std::int32_t canvasW =
        std::int32_t(std::ceil(view.GetCurrentWidth() * zoom * (turned ? aspect : 1.0))) + 4;
    const std::int32_t canvasH =
        std::int32_t(std::ceil(view.GetCurrentHeight() * zoom * (turned ? 1.0 : aspect))) + 4;
    const TnaRect rect = view.GetVisibleRect(canvasW, canvasH);
    const std::int32_t w = buffer.OutputWidthOf(rect), h = buffer.OutputHeightOf(rect);
    // At least one byte is kept, so the pointer arithmetic on the image also holds for an empty
    // rectangle.
    std::vector<std::uint8_t> image(std::size_t(std::max(w, 1)) * std::size_t(std::max(h, 1)));
    TnaRenderSink sink;
    sink.format = TnaPixelFormat::Grey8;
    sink.width = w;
    sink.height = h;
    // The negative stride fills the image from its last row upwards: with w = 4 and h = 3 the rows
    // start at bytes 8, 4 and 0. The first row delivered thus ends at the bottom, and the file can
    // be written top first.
    sink.stride = -std::ptrdiff_t(w);
    sink.firstRow = image.data() + std::size_t(std::max(h - 1, 0)) * std::size_t(w);
    buffer.SetOutput(sink);
    buffer.ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    // Tested before the output is opened, so a plane that was not drawn leaves an existing file
    // untouched.
    if (buffer.GetState() != 2 || buffer.IsBlank()) SeriesFail("plane not shown");

    // A failed open is not tested here: the stream keeps its error state, later writes do nothing,
    // and the single test at the end reports it.
    std::ofstream o(out, std::ios::binary);
    if (HasSuffix(out, ".raw")) {
        // The main buffer holds the plane bottom row first (unturned, unmirrored
        // unless asked to turn).
        const std::size_t rowBytes = std::size_t(buffer.GetWidth()) * std::size_t(buffer.GetBytesPerPixel());
        // Writes from the last row down to row 0, which puts the top row first. These are the main
        // buffer's own samples, so zoom and --wl do not show in them.
        for (std::int32_t r = buffer.GetHeight() - 1; r >= 0; --r)
            o.write(reinterpret_cast<const char*>(buffer.GetBuffer() + std::size_t(r) * rowBytes),
                    std::streamsize(rowBytes));
    } else {
        // Binary grey PGM with one byte per pixel. Its rows have no padding, which fits the image
        // because its rows lie exactly w bytes apart.
        o << "P5\n" << w << ' ' << h << "\n255\n";
        o.write(reinterpret_cast<const char*>(image.data()), std::streamsize(std::size_t(w) * std::size_t(h)));
    }
    if (!o) SeriesFail("cannot write " + out);
    return 0;
}
