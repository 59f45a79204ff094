// What `render FILE [options] -o OUT` does (see render.cpp for the options),
// as a function that the harness and the tests share.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaDisplayLog.h"
#include "display/view/TnaLUTProcessing.h"
#include "display/pixels/TnaMonochromBuffer.h"
#include "display/pixels/TnaMultiFrame.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "display/canvas/TiaShowPortBasis.h"
#include "display/view/TnaWindowLevel.h"
#include "display/canvas/iShowPortLink.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "platform/FileRange.h"
#include "render/RenderFile.h"

namespace {

// Display messages of the current render, joined into one text. RenderFile empties it, Collect
// fills it and Run quotes it when a frame is not shown. It is shared by the whole process, so
// renders must not overlap.
std::string gLog;

// Adds a message to gLog with a separator between entries: "a" and then "b" give "a; b".
void Collect(std::string_view message)
{
    if (!gLog.empty()) gLog += "; ";
    gLog += message;
}

// A render that stops: its message and the harness's exit status.
struct RenderFailure {
    std::string message;
    int status;
};

// Leaves Run from any depth, also from inside its lambdas, and is caught in RenderFile. Status 1
// is for a file that cannot be rendered or written, 2 for wrong options.
[[noreturn]] void Fail(const std::string& message, int status = 1) { throw RenderFailure{message, status}; }

// Gives the pixel buffer the view, frames, window and lookup table it asks a show port for,
// without a real window. It keeps pointers to the record and to its own members, so the record
// must outlive it and it must not be moved.
class ShowPort : public iShowPortLink {
public:
    ShowPort(const TabDICOMFileInfo* record, std::int32_t pixelRepresentation)
        : FView(record->FColumns, record->FRows, false), FFrames(record)
    {
        // A lookup table is made only for photometric values 1 and 2, and only when the record
        // describes one with entries. Its bytes are not read here; Run loads them.
        if ((record->FPhotometric == 1 || record->FPhotometric == 2) && TnaLUTProcessing::LayoutOf(*record).entries > 0)
            FLUT = std::make_unique<TnaLUTProcessing>(record, pixelRepresentation);
        if (record->FPhotometric >= 1 && record->FPhotometric <= 2) {
            FWindowLevel = std::make_unique<TnaWindowLevel>();
            // Attached without a table for now; Run attaches it again once the table is loaded.
            FWindowLevel->Attach(record, &FView, nullptr);
            FView.SetWindowLevel(FWindowLevel.get());
        }
    }
    const TnaDicomProcessingBasis* GetDicomProcessing() const override { return &FView; }
    const TnaMultiFrame* GetMultiFrame() const override { return &FFrames; }
    TnaWindowLevel* GetWindowLevel() const override { return FWindowLevel.get(); }
    const TnaLUTProcessing* GetLookupTable() const override
    {
        // Hides the table until its bytes are in, so that the buffer cannot map pixels through
        // unfilled entries.
        return FLUT && FLUT->IsLoaded() ? FLUT.get() : nullptr;
    }
    std::string GetFilePath() const override { return {}; }

    // Members are destroyed in reverse order, so the window level goes before the view and the
    // table it was attached to. Keep it last.
    TnaDicomProcessingUsual FView;
    TnaMultiFrame FFrames;
    std::unique_ptr<TnaLUTProcessing> FLUT;
    std::unique_ptr<TnaWindowLevel> FWindowLevel;
};

// The bytes of [offset, offset + length) of the file, fewer at its end.
bool ParsePair(const char* text, char sep, double& a, double& b)
{
    // Splits text such as "512x256" (separator 'x') into 512 and 256. The first number must end
    // exactly at the separator and the second at the end of the text, so "512", "512x" and
    // "512x256a" all give false. On failure `a` and `b` may already have been changed.
    char* end = nullptr;
    a = std::strtod(text, &end);
    if (end == text || *end != sep) return false;
    const char* second = end + 1;
    b = std::strtod(second, &end);
    return end != second && *end == '\0';
}

bool EndsWith(const std::string& s, const char* tail)
{
    // The length is compared first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Only `s` is lowered, so `tail` must be given in lower case. The cast to unsigned char is needed
// because tolower is undefined for negative values.
bool EndsWithIgnoringCase(const std::string& s, const char* tail)
{
    std::size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}


// Works in a fixed order: options, record, show port with its table, buffer, view, output, load
// and draw, then writing. It returns 0 or leaves through Fail.
int Run(int argc, char** argv)
{
    if (argc < 2) Fail("usage: render FILE [options] -o OUT", 2);
    std::string file = argv[1], out, dump;
    std::int32_t frame = 0;
    std::int32_t canvasW = -1, canvasH = -1;
    double zoom = 1.0;
    bool fit = false, invert = false, hasPan = false, hasWindow = false;
    double panX = 0, panY = 0, width = 0, centre = 0;
    std::vector<std::string> turns;
    TnaPixelFormat format = TnaPixelFormat::BGRX32;
    bool formatGiven = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Hands out the argument after the current option and moves `i` onto it, so the loop does
        // not read the value as an option of its own.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) Fail("missing value after " + a, 2);
            return argv[++i];
        };
        double x = 0, y = 0;
        if (a == "--frame") frame = std::atoi(next());
        else if (a == "--canvas") {
            if (!ParsePair(next(), 'x', x, y)) Fail("--canvas takes WxH", 2);
            canvasW = std::int32_t(x);
            canvasH = std::int32_t(y);
        } else if (a == "--zoom") zoom = std::strtod(next(), nullptr);
        else if (a == "--fit") fit = true;
        else if (a == "--pan") {
            if (!ParsePair(next(), ',', panX, panY)) Fail("--pan takes X,Y", 2);
            hasPan = true;
        } else if (a == "--wl") {
            if (!ParsePair(next(), ',', width, centre)) Fail("--wl takes W,C", 2);
            hasWindow = true;
        } else if (a == "--rotate") {
            std::string t = next();
            if (t != "left" && t != "right") Fail("--rotate takes left or right", 2);
            // Turns and flips go into one list in command-line order, since a rotation followed by
            // a flip differs from the same flip followed by the rotation.
            turns.push_back(t);
        } else if (a == "--flip") {
            std::string t = next();
            if (t != "h" && t != "v") Fail("--flip takes h or v", 2);
            turns.push_back(t);
        } else if (a == "--invert") invert = true;
        else if (a == "--format") {
            std::string f = next();
            // An unknown name falls through to BGRX32 here and is refused on the next line.
            format = f == "bgr" ? TnaPixelFormat::BGR24 : f == "grey" ? TnaPixelFormat::Grey8 : TnaPixelFormat::BGRX32;
            if (f != "bgr" && f != "grey" && f != "bgrx") Fail("--format takes bgrx, bgr or grey", 2);
            formatGiven = true;
        } else if (a == "--dump-buffer") dump = next();
        else if (a == "-o") out = next();
        else Fail("unknown option " + a, 2);
    }
    if (out.empty() && dump.empty()) Fail("no output (-o OUT)", 2);
    // A grey picture is rendered grey unless another format is asked for.
    if (!formatGiven && EndsWith(out, ".pgm")) format = TnaPixelFormat::Grey8;
    // The two view export formats match in any case (".BMP" too), while .pgm and .ppm must be in
    // lower case.
    const bool viewExport = EndsWithIgnoringCase(out, ".bmp") || EndsWithIgnoringCase(out, ".jpg");
    if (!out.empty() && !viewExport && !EndsWith(out, ".pgm") && !EndsWith(out, ".ppm"))
        Fail("unknown output format of " + out + ": use .pgm, .ppm, .bmp or .jpg", 2);

    TanImageDicomFileInfo record(file);
    if (!record.FValid) Fail("not displayable: " + record.FError);
    // The file's own, as the record read it: from the whole file when its
    // header goes on past the header window (a header read alone would not
    // see one that lies past it).
    const std::int32_t pixelRepresentation = std::max(record.FPixelRepresentationRead, 0);
    ShowPort port(&record, pixelRepresentation);
    port.FFrames.SetFrame(frame);
    if (port.FLUT) {
        // Fetches the table's bytes straight from the file at the place the record gives.
        std::vector<std::uint8_t> bytes = platform::ReadFileRange(file, std::uint64_t(port.FLUT->GetDataOffset()),
                                                                  std::uint64_t(port.FLUT->GetDataSize()));
        // The copy is bounded by both sizes, so a file that ends early is not read past the bytes
        // it gave.
        std::memcpy(port.FLUT->GetTable(), bytes.data(),
                    std::min<std::size_t>(bytes.size(), std::size_t(port.FLUT->GetDataSize())));
        // From here on GetLookupTable returns the table, before the window is attached to it and
        // the buffer is created.
        port.FLUT->SetLoaded();
        // Window/level is attached again with the table.
        port.FWindowLevel->Attach(&record, &port.FView, port.FLUT.get());
    }
    std::unique_ptr<TnaPixelsBuffer> buffer = TnaPixelsBuffer::Create(&record, &port, pixelRepresentation);
    if (!buffer) Fail("not displayable: " + TnaPixelsBuffer::RefusalOf(&record));
    // A refused frame is reported before any output is sized by its record.
    if (!buffer->GetRefusal().empty()) Fail("frame not shown: " + buffer->GetRefusal());
    // Photometric values above 2 are treated as colour here; they also have no window level in the
    // show port.
    const bool colour = record.FPhotometric > 2;
    if (!out.empty() && EndsWith(out, ".pgm") && colour) Fail(".pgm output of a colour image", 2);

    TnaDicomProcessingUsual& view = port.FView;
    // The view has to be set up before its size is read below, since that size serves as the
    // default canvas.
    for (const std::string& t : turns) {
        if (t == "left") view.RotateLeft();
        else if (t == "right") view.RotateRight();
        else if (t == "h") view.FlipHorizontal();
        else view.FlipVertical();
    }
    view.SetInvert(invert);
    view.SetZoom(float(zoom));
    if (hasPan) view.SetPan(std::int32_t(panX), std::int32_t(panY));
    // Without --canvas the canvas is the view's own size, taken after turns and zoom but before
    // the fit mode is set.
    if (canvasW < 0) {
        canvasW = view.GetCurrentWidth();
        canvasH = view.GetCurrentHeight();
    }
    view.SetFitMode(fit ? 3 : 0);
    // Colour images have no window level, so --wl has no effect on them. Fractions are cut off:
    // "400.7,40" sets a window of 400 and a level of 40.
    if (hasWindow && port.FWindowLevel) {
        port.FWindowLevel->SetLevel(std::int32_t(centre));
        port.FWindowLevel->SetWindow(std::int32_t(width));
    }

    // The memory manager's allocation, then the draw.
    buffer->AllocateMainBuffer();
    TnaRect rect = view.GetVisibleRect(canvasW, canvasH);
    // The zoom is read back from the view instead of being taken from the option, so the output
    // size uses the value the view holds after the visible rectangle was worked out.
    const float z = view.GetZoom();
    const std::int32_t w = TnaPixelsBuffer::OutputWidthFor(z, rect.Width());
    const std::int32_t h = TnaPixelsBuffer::OutputHeightFor(z, rect.Height());
    // The render goes straight into the output: the bitmap file of the view
    // export (rows bottom first, padded), else a block of whole rows, top
    // first, of the --format given.
    const std::int32_t outBpp = format == TnaPixelFormat::Grey8 ? 1 : 3;
    std::vector<std::uint8_t> bitmapFile;
    std::unique_ptr<std::uint8_t[]> image;
    // A view export is written with one or three bytes per pixel, even if bgrx was chosen; the
    // other outputs keep the format's own size.
    const int bpp = TnaRenderSink::BytesPerPixel(viewExport ? (outBpp == 1 ? TnaPixelFormat::Grey8 : TnaPixelFormat::BGR24) : format);
    TnaRenderSink sink;
    sink.width = w;
    sink.height = h;
    if (viewExport) {
        // The buffer draws directly into the finished file's memory, behind the header. Rows are
        // stored bottom first there, so the stride is positive and the first row of the sink is
        // the start of the pixel data.
        bitmapFile = TiaShowPortBasis::NewBitmapFile(w, h, outBpp);
        sink.format = outBpp == 1 ? TnaPixelFormat::Grey8 : TnaPixelFormat::BGR24;
        sink.stride = std::ptrdiff_t(TiaShowPortBasis::BitmapRowBytes(w, outBpp));
        sink.firstRow = bitmapFile.data() + TiaShowPortBasis::kBitmapFileHeaderBytes;
    } else {
        // Each dimension counts as at least 1, so an empty view still gets a valid block.
        image.reset(new std::uint8_t[std::size_t(std::max(w, 1)) * std::size_t(std::max(h, 1)) * std::size_t(bpp)]);
        sink.format = format;
        // The sink starts with the bottom row in both cases. In this top-first block that is the
        // last row, and a negative stride walks up: with w = 4, h = 3 and 4 bytes per pixel,
        // firstRow is at byte 32 and the stride is -16, giving rows at 32, 16 and 0.
        sink.stride = -std::ptrdiff_t(w) * bpp;
        sink.firstRow = image.get() + std::size_t(std::max(h - 1, 0)) * std::size_t(w) * std::size_t(bpp);
    }
    buffer->SetOutput(sink);

    struct Request {
        bool pending = false;
        std::uint64_t offset = 0, length = 0;
    } request;
    // Only notes the range the buffer wants. The bytes are read after ShowRect has returned, so
    // the buffer is not re-entered from its own callback.
    buffer->OnLoadFrame = [&](const std::string&, std::uint64_t offset, std::uint64_t length, TnaPixelsBuffer*,
                              TabSeriesContainerNode*) {
        request.pending = true;
        request.offset = offset;
        request.length = length;
    };
    // False means that nothing was drawn yet. With a request noted, the frame is loaded and shown
    // again; without one there is nothing to wait for and the render fails.
    if (!buffer->ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom)) {
        if (!request.pending) Fail("no frame requested");
        std::vector<std::uint8_t> reply = platform::ReadFileRange(file, request.offset, request.length);
        buffer->CopyReply(reply.data(), reply.size());
        // As the show port does: the frame is prepared, gives its range to
        // the window (the default of an image without one) and is drawn.
        buffer->SetOutput(TnaRenderSink{});
        // Runs with an empty sink, so the frame is prepared without touching the output. The real
        // sink comes back only after the window has received the frame's range, and the final
        // ShowRect then draws with the right window.
        buffer->OnFrameLoaded();
        // The cast gives null for a buffer that is not monochrome, which has no range to offer.
        auto* mono = dynamic_cast<TnaMonochromBuffer*>(buffer.get());
        if (mono && port.FWindowLevel) mono->OfferFrameRange(*port.FWindowLevel);
        buffer->SetOutput(sink);
        buffer->ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    }
    // Checked on both paths, whether the first ShowRect drew or the frame had to be loaded. The
    // messages collected during the render supply the reason.
    if (!buffer->GetRefusal().empty() || buffer->IsBlank() || buffer->GetState() != 2)
        Fail("frame not shown: " + (gLog.empty() ? std::string("unknown reason") : gLog));

    if (!dump.empty()) {
        // Writes the buffer's own frame data, not the rendered view, so zoom and canvas size do
        // not change how many bytes are written.
        std::ofstream d(dump, std::ios::binary);
        d.write(reinterpret_cast<const char*>(buffer->GetBuffer()), std::streamsize(buffer->GetFrameSize()));
        if (!d) Fail("cannot write " + dump);
    }
    // With --dump-buffer alone the frame is still loaded and drawn, but no picture is written.
    if (out.empty()) return 0;
    if (viewExport) {
        const std::string error = TiaShowPortBasis::WriteViewFile(out, bitmapFile, w, h, outBpp);
        if (!error.empty()) Fail(error);
        return 0;
    }
    std::ofstream o(out, std::ios::binary);
    const bool grey = EndsWith(out, ".pgm");
    // P5 is the binary grey format with one byte per pixel, P6 the colour one with three. A grey
    // picture of 512 by 256 begins "P5\n512 256\n255\n".
    o << (grey ? "P5\n" : "P6\n") << w << ' ' << h << "\n255\n";
    const std::size_t outRow = std::size_t(w) * (grey ? 1 : 3);
    std::vector<char> line(outRow);
    for (std::int32_t i = 0; i < h; ++i) {
        // The block is already top row first, as both formats need, so rows are written in index
        // order.
        const std::uint8_t* row = image.get() + std::size_t(i) * std::size_t(w) * std::size_t(bpp);
        // Source and output rows are byte for byte the same here, so no conversion is needed.
        if (grey && format == TnaPixelFormat::Grey8) {
            o.write(reinterpret_cast<const char*>(row), std::streamsize(outRow));
            continue;
        }
        char* q = line.data();
        for (std::int32_t j = 0; j < w; ++j) {
            // The step is the source's pixel size, so the fourth byte of BGRX is skipped. Blue
            // comes first in memory and P6 wants red first: bytes 10, 20, 30 are written as 30,
            // 20, 10. A grey source repeats its one byte three times for P6, and a .pgm made from
            // a colour format takes the middle byte.
            const std::uint8_t* p = row + std::size_t(j) * bpp;
            if (format == TnaPixelFormat::Grey8) {
                *q++ = char(p[0]);
                if (!grey) *q++ = char(p[0]), *q++ = char(p[0]);
            } else if (grey) {
                *q++ = char(p[1]);
            } else {
                *q++ = char(p[2]), *q++ = char(p[1]), *q++ = char(p[0]);
            }
        }
        o.write(line.data(), std::streamsize(outRow));
    }
    if (!o) Fail("cannot write " + out);
    return 0;
}

}  // namespace

namespace render {

// Takes the arguments without the program name and returns the exit status. `error` is emptied
// first and holds the message if the render fails.
int RenderFile(const std::vector<std::string>& args, std::string& error)
{
    static char program[] = "render";
    // Run wants writable char pointers as main gets them. They point into these copies, which must
    // stay unchanged and alive until Run returns.
    std::vector<std::string> copies(args);
    std::vector<char*> argv{program};
    for (std::string& a : copies) argv.push_back(a.data());
    // Ends the list with a null as main's argv does; it is not counted in the argc passed to Run.
    argv.push_back(nullptr);
    error.clear();
    gLog.clear();
    // Set after gLog is emptied, so the text holds messages of this render only.
    SetDisplayLogHandler(Collect);
    int status = 0;
    try {
        status = Run(int(args.size() + 1), argv.data());
    } catch (const RenderFailure& failure) {
        error = failure.message;
        status = failure.status;
    }
    // Reached after a normal return and after a RenderFailure alike, so the collector does not
    // stay installed once the render is over.
    SetDisplayLogHandler(nullptr);
    return status;
}

}  // namespace render
