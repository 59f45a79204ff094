// render: builds what a show port builds for a DICOM file (view geometry,
// frame index, lookup table, window/level, pixel buffer), delivers the frame's
// bytes through the reply path and renders the visible rectangle as a canvas
// draw does, without a window. For tests and benchmarks only.
//
//   render FILE [--frame N] [--canvas WxH] [--zoom Z | --fit] [--pan X,Y]
//          [--wl W,C] [--rotate left|right] [--flip h|v]... [--invert]
//          [--format bgrx|bgr|grey] [--dump-buffer RAW] -o OUT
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
//   render --series FOLDER --plane axial|coronal|sagittal ... -o OUT
//
// draws a plane of a reconstruction of the folder's images (series.cpp).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/view/TnaDisplayLog.h"
#include "render/RenderFile.h"

namespace {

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
    if (argc >= 2 && std::strcmp(argv[1], "--series") == 0) {
        SetDisplayLogHandler(Collect);
        return RenderSeries(argc, argv);
    }
    std::string error;
    const int status = render::RenderFile(std::vector<std::string>(argv + 1, argv + argc), error);
    if (status != 0) std::fprintf(stderr, "render: %s\n", error.c_str());
    return status;
}
