// render: builds what a show port builds for a DICOM file (view geometry,
// frame index, lookup table, window/level, pixel buffer), delivers the frame's
// bytes through the reply path and renders the visible rectangle as a canvas
// draw does, without a window. For tests and benchmarks only. Its options:
// kUsage below, printed by `render --help` (and by `render` alone, on
// standard error).
//
// OUT ends in .pgm (grey, monochrome images only) or .ppm (colour), rows top
// first, or .bmp or .jpg, written by the view export (24-bit, or 8-bit grey
// with --format grey); another ending is refused. The canvas defaults to the
// image's size, the zoom to 1 and the window to the image's default (without a
// usable window, the frame's smallest to largest value, as the viewer opens
// it). --fit fits the image into the canvas always. The
// render goes into an image of the --format given (default bgrx, the screen
// format). --dump-buffer writes the prepared main buffer as it is. A frame
// that is refused or blank exits with status 1 and its reason.
//
// `render --series FOLDER ...` draws a plane of a reconstruction of the
// folder's images (series.cpp).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/view/TnaDisplayLog.h"
#include "render/RenderFile.h"

namespace {

const char kUsage[] =
    "usage: render FILE [--frame N] [--canvas WxH] [--zoom Z | --fit] [--pan X,Y]\n"
    "              [--wl W,C] [--rotate left|right] [--flip h|v]... [--invert]\n"
    "              [--format bgrx|bgr|grey] [--dump-buffer RAW] -o OUT.pgm|.ppm|.bmp|.jpg\n"
    "       render --series FOLDER --plane axial|coronal|sagittal --index I\n"
    "              [--first F] [--window B] [--depth D] [--mode copy|max|mean]\n"
    "              [--weighted] [--zoom Z] [--rotate left|right] [--wl W,C] -o OUT.pgm|OUT.raw\n"
    "  --frame N         the frame drawn (0 first)\n"
    "  --canvas WxH      the canvas (default: the image's size)\n"
    "  --zoom Z, --fit   zoom Z (default 1), or the image fitted into the canvas\n"
    "  --pan X,Y         the image moved by X,Y canvas pixels\n"
    "  --wl W,C          window width and centre (default: the image's own)\n"
    "  --rotate, --flip  turns applied in the order given; --invert inverts the grey\n"
    "  --format          the render's pixel format (default bgrx, the screen's)\n"
    "  --dump-buffer RAW the prepared main buffer as it is\n"
    "  --series FOLDER   a plane of the reconstruction of FOLDER's images\n"
    "  --plane, --index  the plane and its slice I\n"
    "  --first, --window the first slice and the number of slices (default all) of the\n"
    "                    coronal and sagittal planes\n"
    "  --depth, --mode   a slab D slices deep, copied or their maximum or mean\n"
    "                    (--weighted: a weighted mean)\n"
    "  OUT.raw           the plane's samples before window/level\n";

std::string gSeriesLog;

void Collect(std::string_view message)
{
    if (!gSeriesLog.empty()) gSeriesLog += "; ";
    gSeriesLog += message;
}

}  // namespace

int RenderSeries(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--series") == 0) {
        SetDisplayLogHandler(Collect);
        return RenderSeries(argc, argv);
    }
    std::string error;
    const int status = render::RenderFile(std::vector<std::string>(argv + 1, argv + argc), error);
    if (status != 0) std::fprintf(stderr, "render: %s\n", error.c_str());
    return status;
}
