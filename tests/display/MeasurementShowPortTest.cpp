// Measurements and partner rings through the show port: images loaded the
// way the viewer shows them, a canvas of a viewport, synthetic mouse and key
// events on that canvas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MouseEvents.h"
#include "ShowPortFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/overlays/TiaLUMEDA.h"
#include "display/overlays/TiaShapeCoordinatesProcessing.h"
#include "display/overlays/TnaMeasurement.h"
#include "platform/gui/PlatformPainter.h"
#include "platform/gui/PlatformScreens.h"
#include "records/images/TsgLUMEDAInfo.h"
#include "support/RunCommand.h"

namespace fs = std::filesystem;

namespace {


// The phantom: signed 16-bit, pixel spacing 0.5 (rows) \ 0.7 (columns), a
// disc of 100 on 0 on the left and a linear gradient through negative and
// positive values on the right. Also an RGB picture and a grey one for the
// partner findings.
const char* kWriteImages = R"PY(
import sys
import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

folder = sys.argv[1]

def write(name, pixels, photometric, signed=False, spacing=None):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.PatientName = 'Phantom^Test'
    ds.PatientID = 'PH1'
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = 'OT'
    ds.InstanceNumber = 1
    ds.Rows, ds.Columns = pixels.shape[0], pixels.shape[1]
    ds.PhotometricInterpretation = photometric
    if photometric == 'RGB':
        ds.SamplesPerPixel = 3
        ds.PlanarConfiguration = 0
        ds.BitsAllocated = 8
        ds.BitsStored = 8
        ds.HighBit = 7
        ds.PixelRepresentation = 0
    else:
        ds.SamplesPerPixel = 1
        ds.BitsAllocated = 16
        ds.BitsStored = 16
        ds.HighBit = 15
        ds.PixelRepresentation = 1 if signed else 0
    if spacing:
        ds.PixelSpacing = spacing
    ds.PixelData = pixels.tobytes()
    ds.save_as(folder + '/' + name, write_like_original=False)

rows, columns = 120, 200
y, x = np.mgrid[0:rows, 0:columns]
phantom = np.zeros((rows, columns), dtype='<i2')
phantom[(x - 50) ** 2 + (y - 60) ** 2 <= 30 ** 2] = 100
right = x >= 110
phantom[right] = ((x[right] - 110) * 25 - 1000).astype('<i2')
write('phantom.dcm', phantom, 'MONOCHROME2', signed=True, spacing=['0.5', '0.7'])

rgb = np.zeros((64, 64, 3), dtype=np.uint8)
rgb[..., 0] = 200
rgb[..., 1] = np.arange(64, dtype=np.uint8)[None, :] * 3
write('colour.dcm', rgb, 'RGB')

grey = (np.add.outer(np.arange(160), np.arange(160)) % 512).astype('<u2')
write('IM0001.dcm', grey, 'MONOCHROME2')
)PY";

// numpy's values for a line (x0 y0 x1 y1) and an ellipse (four points) on
// the phantom: the line's length in spacing units, then the mean, the sample
// deviation, the area and the pixel count of the ellipse by the foci rule.
const char* kNumpyValues = R"PY(
import sys
import numpy as np
import pydicom

ds = pydicom.dcmread(sys.argv[1])
a = ds.pixel_array.astype(np.float64)
row_spacing, column_spacing = float(ds.PixelSpacing[0]), float(ds.PixelSpacing[1])
v = [int(t) for t in sys.argv[2:]]
x0, y0, x1, y1 = v[0:4]
length = np.hypot((x1 - x0) * column_spacing, (y1 - y0) * row_spacing)

xs, ys = v[4::2], v[5::2]
min_x, max_x, min_y, max_y = min(xs), max(xs), min(ys), max(ys)
w, h = np.float32(max_x - min_x), np.float32(max_y - min_y)
major = w if w > h else h
cx, cy = np.float32((min_x + max_x) // 2), np.float32((min_y + max_y) // 2)
half = np.float32(0.5)
if major == w and w > h:
    f = np.sqrt((w * half) ** 2 - (h * half) ** 2, dtype=np.float32)
    f1, f2 = (cx - f, cy), (cx + f, cy)
else:
    f = np.sqrt((h * half) ** 2 - (w * half) ** 2, dtype=np.float32)
    f1, f2 = (cx, cy - f), (cx, cy + f)
gy, gx = np.mgrid[min_y:max_y, min_x:max_x]
gx, gy = gx.astype(np.float32), gy.astype(np.float32)
d1 = np.sqrt((gx - np.float32(f1[0])) ** 2 + (gy - np.float32(f1[1])) ** 2, dtype=np.float32)
d2 = np.sqrt((gx - np.float32(f2[0])) ** 2 + (gy - np.float32(f2[1])) ** 2, dtype=np.float32)
mask = (d1 + d2) < major
values = a[min_y:max_y, min_x:max_x][mask]
n = values.size
mean = values.mean() if n else 0.0
deviation = values.std(ddof=1) if n > 1 else 0.0
area = row_spacing * column_spacing * np.pi * ((max_x - min_x) // 2) * ((max_y - min_y) // 2)
print(f'{length:.6f} {mean:.6f} {deviation:.6f} {area:.6f} {n}')
)PY";

struct TempFolder {
    fs::path path;
    explicit TempFolder(const std::string& name)
        : path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string Slash() const { return path.string() + "/"; }
};

std::string WriteScript(const fs::path& folder, const std::string& name, const char* text)
{
    const fs::path file = folder / name;
    std::ofstream(file) << text;
    return file.string();
}

// Writes the pydicom images into `folder`; the empty text on success.
std::string WriteImages(const fs::path& folder)
{
    const std::string script = WriteScript(folder, "write_images.py", kWriteImages);
    const auto run = testsupport::RunCommand("/usr/bin/python3 " + script + " " + folder.string());
    return run.status == 0 ? std::string() : run.output + " (status " + std::to_string(run.status) + ")";
}

// An image of a folder as the viewer shows it; the findings of a
// "Lumeda.dat" text whose key occurs in the file name are given to its
// record first, as the send-to-view step does.
struct Loaded {
    TabSeriesContainerNode series;
    std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> record;
    std::unique_ptr<TnaAvailableDicomObjectUsual> object;

    Loaded(const std::string& folder, const std::string& name, const std::string& lumeda = std::string())
    {
        series.FFolder = folder;
        record = fixture::ReadRecord(folder, name, &series);
        if (!record) return;
        const TsgLUMEDAInfoList findings = TsgLUMEDAInfo::ParseText(lumeda.data(), lumeda.size());
        for (const auto& f : findings)
            if (std::string(record->FFileName.View()).find(f->FKey) != std::string::npos)
                record->FFindings.push_back(f->Clone());
        object = std::make_unique<TnaAvailableDicomObjectUsual>(record.get());
        fixture::ConnectLoader(*object);
        object->RequestLUTData();
        object->GetShowPort()->AllocateBuffer();
    }
    TiaShowPortBasis& Port() const { return *object->GetShowPort(); }
    TnaMeasurement& List() const { return *object->GetShowPort()->GetMeasurement(); }
};

// One viewport as the viewer core drives it: the manager's measurement
// events go to the current image's list, the tool mode sets the kind, and the
// Delete keys on the canvas delete the current image's last measurement
// (Delete), all of it (Ctrl+Delete) or every image's (Shift+Delete).
class Viewport : public QObject {
public:
    explicit Viewport(platform::PlatformControl* owner, const std::string& folder)
        : manager(owner, 1, 1, folder)
    {
        manager.SetGrid(1, 1, 1);
        manager.SetWidth(420);
        manager.SetHeight(420);
        manager.SetVisible(true);
        manager.GetCanvas(0)->SetVisible(true);
        manager.OnMeasureDown = [this](std::int32_t x, std::int32_t y) {
            if (current) current->GetMeasurement()->MouseDown(x, y);
        };
        manager.OnMeasureMove = [this](std::int32_t dx, std::int32_t dy) {
            if (current) current->GetMeasurement()->MouseMove(dx, dy);
        };
        manager.OnMeasureUp = [this] {
            if (current) current->GetMeasurement()->MouseUp();
        };
        Canvas()->GetImage()->Native()->installEventFilter(this);
    }
    TabCanvasProcess* Canvas() const { return manager.GetCanvasProcess(0); }
    void Show(TiaShowPortBasis& port)
    {
        if (std::find(ports.begin(), ports.end(), &port) == ports.end()) ports.push_back(&port);
        current = &port;
        port.AttachCanvas(Canvas());
        port.Draw();
    }
    // The images are closed: no list is driven any more.
    void CloseAll()
    {
        ports.clear();
        current = nullptr;
    }
    // Tool modes 3 to 6: line, angle, pixel value, ellipse.
    void Tool(std::int32_t mode)
    {
        manager.SetToolMode(mode);
        for (TiaShowPortBasis* p : ports) p->GetMeasurement()->SetKind(mode - 2);
    }
    platform::PlatformControl& Image() const { return *Canvas()->GetImage(); }
    // A press, moves by the given steps, a release, in canvas-picture pixels.
    void Drag(int x, int y, const std::vector<std::pair<int, int>>& steps = {})
    {
        mouse::Press(Image(), x, y);
        for (auto [dx, dy] : steps) {
            x += dx;
            y += dy;
            mouse::Move(Image(), x, y);
        }
        mouse::Release(Image(), x, y);
    }
    void Key(Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, modifiers);
        QApplication::sendEvent(Image().Native(), &e);
    }
    QImage Picture() const { return fixture::CanvasPicture(*Canvas()); }

    TabCanvasManagerUsual manager;
    std::vector<TiaShowPortBasis*> ports;
    TiaShowPortBasis* current = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Delete || !current) return false;
        if (key->modifiers() & Qt::ShiftModifier) {
            for (TiaShowPortBasis* p : ports) p->GetMeasurement()->DeleteAll();
        } else if (key->modifiers() & Qt::ControlModifier) {
            current->GetMeasurement()->DeleteAll();
        } else {
            current->GetMeasurement()->DeleteLast();
        }
        return true;
    }
};

// Stored pixel -> canvas pixel of the port's current view.
TnaPoint ToCanvas(const TiaShowPortBasis& port, TnaPoint p)
{
    return TiaShapeCoordinatesProcessing(port.GetMeasurementGeometry(), port.GetMeasurementAspect())
        .ImageToCanvas(p.X, p.Y);
}

constexpr QRgb kMeasurementRgb = 0xFFFF2D2D;  // 0x2D2DFF as 0x00BBGGRR
constexpr QRgb kGreenRgb = 0xFF00FF00;

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) ++n;
    return n;
}

// Whether a pixel of the colour lies within `radius` of (x, y).
bool ColourNear(const QImage& image, QRgb colour, int x, int y, int radius)
{
    for (int v = y - radius; v <= y + radius; ++v)
        for (int u = x - radius; u <= x + radius; ++u)
            if (image.valid(u, v) && image.pixel(u, v) == colour) return true;
    return false;
}

class MeasurementShowPortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        images = new TempFolder("measurement_showport");
        written = WriteImages(images->path);
    }
    static void TearDownTestSuite()
    {
        delete images;
        images = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(written, "");
        owner = std::make_unique<platform::PlatformPanel>(nullptr);
        owner->SetBounds(0, 0, 800, 600);
        viewport = std::make_unique<Viewport>(owner.get(), images->path.string());
    }
    void TearDown() override
    {
        viewport.reset();
        owner.reset();
    }

    static TempFolder* images;
    static std::string written;
    std::unique_ptr<platform::PlatformPanel> owner;
    std::unique_ptr<Viewport> viewport;
};

TempFolder* MeasurementShowPortTest::images = nullptr;
std::string MeasurementShowPortTest::written;

}  // namespace

TEST_F(MeasurementShowPortTest, EachKindIsCreatedDraggedAndDeletedByCanvasEvents)
{
    Loaded image(images->Slash(), "phantom.dcm");
    ASSERT_TRUE(image.object);
    TiaShowPortBasis& port = image.Port();
    port.SetFitMode(0);
    port.GetDicomProcessing()->SetZoom(1.0f);
    viewport->Show(port);
    Viewport& v = *viewport;
    const QImage painted = v.Picture();
    ASSERT_EQ(painted.width(), 200);
    ASSERT_EQ(painted.height(), 120);
    TnaMeasurement& list = image.List();

    struct Case {
        int mode, kind, x, y;
    };
    // At zoom 1 without pan, canvas pixels are stored pixels.
    const Case cases[] = {{3, 1, 20, 20}, {4, 2, 140, 20}, {5, 3, 60, 60}, {6, 4, 100, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        v.Tool(c.mode);
        const int before = list.GetCount();
        mouse::Press(v.Image(), c.x, c.y);
        ASSERT_EQ(list.GetCount(), before + 1);
        const TnaShapeMeasurement* m = list.GetSelected();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetKind(), c.kind);
        mouse::Move(v.Image(), c.x + 7, c.y + 5);
        mouse::Move(v.Image(), c.x + 12, c.y + 9);
        mouse::Release(v.Image(), c.x + 12, c.y + 9);
        // The dragged point (a line's or an angle's end, an ellipse's lowest
        // point, the probe) lies under the pointer.
        const TnaPoint end = list.GetSelected()->GetPoint(list.GetSelected()->GetGrabbed());
        EXPECT_EQ(end.X, c.x + 12);
        EXPECT_EQ(end.Y, c.y + 9);
        EXPECT_TRUE(list.GetSelected()->IsLabelShown());
        EXPECT_TRUE(ColourNear(v.Picture(), kMeasurementRgb, c.x + 12, c.y + 9, 5));
    }
    EXPECT_EQ(list.GetCount(), 4);
    // The pixel value reads the phantom: inside the disc.
    EXPECT_EQ(list.GetItem(2)->GetValueText(), "100");

    // Delete removes the last one, Ctrl+Delete all of them; the picture is
    // the painted one again, byte for byte.
    v.Key(Qt::NoModifier);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetSelected()->GetKind(), 3);
    v.Key(Qt::ControlModifier);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelected(), nullptr);
    EXPECT_EQ(v.Picture(), painted);
}

TEST_F(MeasurementShowPortTest, EveryKindErasesToTheCanvasBytesInBothStylesAndDepths)
{
    for (int depth : {24, 8}) {
        platform::PlatformScreens::SetFakeDepth(depth);
        Viewport v(owner.get(), images->path.string());
        Loaded image(images->Slash(), "phantom.dcm");
        ASSERT_TRUE(image.object);
        v.Show(image.Port());
        ASSERT_EQ(v.Canvas()->GetBitmap()->GetDepth(), depth);
        const QImage painted = v.Picture();
        for (bool monochrome : {false, true}) {
            image.List().SetMonochrome(monochrome);
            for (int mode : {3, 4, 5, 6}) {
                SCOPED_TRACE(std::to_string(depth) + " bits, mode " + std::to_string(mode) +
                             (monochrome ? " double" : " single"));
                v.Tool(mode);
                v.Drag(60, 40, {{9, 4}, {8, 11}});
                ASSERT_EQ(image.List().GetCount(), 1);
                EXPECT_NE(v.Picture(), painted);
                v.Key(Qt::NoModifier);
                EXPECT_EQ(image.List().GetCount(), 0);
                EXPECT_EQ(v.Picture(), painted);
            }
        }
    }
    platform::PlatformScreens::SetFakeDepth(std::nullopt);
}

TEST_F(MeasurementShowPortTest, DrawnPointsStayInsideTheShutter)
{
    struct Case {
        const char* name;
        int shape, x1, y1, x2, y2;
    };
    // Circular: centre (100, 60), radius 40; rectangular: (30, 20)-(150, 90).
    const Case cases[] = {{"circular", 1, 100, 60, 40, -1}, {"rectangular", 0, 30, 20, 150, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded image(images->Slash(), "phantom.dcm");
        ASSERT_TRUE(image.object);
        image.record->FShutterShape = c.shape;
        image.record->FShutterX1 = c.x1;
        image.record->FShutterY1 = c.y1;
        image.record->FShutterX2 = c.x2;
        image.record->FShutterY2 = c.y2;
        TiaShowPortBasis& port = image.Port();
        port.SetFitMode(0);
        port.GetDicomProcessing()->SetZoom(1.0f);
        viewport->Show(port);
        viewport->Tool(3);
        // From (100, 60) to (196, 60): the far end is stored out of the shutter.
        viewport->Drag(100, 60);
        const TnaShapeMeasurement* line = image.List().GetSelected();
        ASSERT_NE(line, nullptr);
        const TnaPoint grabbed = line->GetPoint(0);
        viewport->Drag(grabbed.X, grabbed.Y, {{196 - grabbed.X, 60 - grabbed.Y}});
        ASSERT_EQ(line->GetPoint(0).X, 196);
        ASSERT_EQ(line->GetPoint(0).Y, 60);
        port.Draw();
        const TnaPoint drawn = line->GetShape().GetPoint(0);
        const TnaPoint expected = c.shape == 1 ? TnaPoint{140, 60} : TnaPoint{149, 60};
        EXPECT_EQ(drawn.X, ToCanvas(port, expected).X);
        EXPECT_EQ(drawn.Y, ToCanvas(port, expected).Y);
        // The value comes from the stored points.
        EXPECT_EQ(line->GetValueText(), FormatFixed2(std::sqrt(float(96 * 0.7f) * float(96 * 0.7f))));
        viewport->CloseAll();
    }
}

TEST_F(MeasurementShowPortTest, ReselectionMovesTheHitOneToTheEndAndRedrawsAll)
{
    Loaded image(images->Slash(), "phantom.dcm");
    ASSERT_TRUE(image.object);
    TiaShowPortBasis& port = image.Port();
    port.SetFitMode(0);
    port.GetDicomProcessing()->SetZoom(1.0f);
    viewport->Show(port);
    Viewport& v = *viewport;
    TnaMeasurement& list = image.List();
    v.Tool(3);
    v.Drag(60, 20, {{60, 0}});
    v.Drag(60, 50, {{60, 0}});
    v.Drag(60, 80, {{60, 0}});
    ASSERT_EQ(list.GetCount(), 3);
    const TnaShapeMeasurement* a = list.GetItem(0);
    const TnaShapeMeasurement* b = list.GetItem(1);
    const TnaShapeMeasurement* c = list.GetItem(2);

    // A press on A's far handle: B, C, A, every one drawn with its label.
    const TnaPoint handle = a->GetPoint(1);
    mouse::Press(v.Image(), handle.X, handle.Y);
    EXPECT_EQ(list.GetItem(0), b);
    EXPECT_EQ(list.GetItem(1), c);
    EXPECT_EQ(list.GetItem(2), a);
    EXPECT_EQ(list.GetSelected(), a);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(b->IsLabelShown());
    EXPECT_TRUE(c->IsLabelShown());
    mouse::Move(v.Image(), handle.X, handle.Y + 6);
    mouse::Release(v.Image(), handle.X, handle.Y + 6);
    EXPECT_EQ(a->GetPoint(1).Y, handle.Y + 6);
    const QImage shown = v.Picture();
    for (const TnaShapeMeasurement* m : {a, b, c}) {
        const TnaPoint p = m->GetPoint(0);
        EXPECT_TRUE(ColourNear(shown, kMeasurementRgb, p.X, p.Y, 2));
    }

    // Delete takes A, C becomes selected; Shift+Delete empties every image.
    v.Key(Qt::NoModifier);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetSelected(), c);
    Loaded other(images->Slash(), "IM0001.dcm");
    viewport->Show(other.Port());
    v.Tool(3);
    v.Drag(30, 30, {{20, 20}});
    EXPECT_EQ(other.List().GetCount(), 1);
    v.Key(Qt::ShiftModifier);
    EXPECT_EQ(other.List().GetCount(), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(MeasurementShowPortTest, NewEllipseDraggedByItsLowestPointNormalises)
{
    Loaded image(images->Slash(), "phantom.dcm");
    ASSERT_TRUE(image.object);
    TiaShowPortBasis& port = image.Port();
    port.SetFitMode(0);
    port.GetDicomProcessing()->SetZoom(1.0f);
    viewport->Show(port);
    Viewport& v = *viewport;
    v.Tool(6);
    // Pressed at (60, 50): points (44, 42), (60, 34), (76, 42), (60, 50).
    v.Drag(60, 50, {{10, 20}});
    const TnaShapeMeasurement* e = image.List().GetSelected();
    ASSERT_NE(e, nullptr);
    // The left end and the top stay; centred on the pointer and stretched
    // down to it.
    EXPECT_EQ(e->GetPoint(3).X, 70);
    EXPECT_EQ(e->GetPoint(3).Y, 70);
    EXPECT_EQ(e->GetPoint(1).X, 70);
    EXPECT_EQ(e->GetPoint(1).Y, 34);
    EXPECT_EQ(e->GetPoint(0).X, 44);
    EXPECT_EQ(e->GetPoint(2).X, 96);
    EXPECT_EQ(e->GetPoint(0).Y, 52);
    EXPECT_EQ(e->GetPoint(2).Y, 52);
    // Dragged above its top, the ends swap and the box stays ordered.
    v.Drag(70, 70, {{0, -50}});
    EXPECT_LE(e->GetPoint(1).Y, e->GetPoint(3).Y);
    EXPECT_LE(e->GetPoint(0).X, e->GetPoint(2).X);
    EXPECT_EQ(e->GetPoint(1).Y, 20);
    EXPECT_EQ(e->GetPoint(3).Y, 34);
}

TEST_F(MeasurementShowPortTest, PixelValueOnColourCreatesNothingAndEdgesHold)
{
    Loaded colour(images->Slash(), "colour.dcm");
    ASSERT_TRUE(colour.object);
    viewport->Show(colour.Port());
    Viewport& v = *viewport;
    const QImage painted = v.Picture();
    v.Tool(5);
    v.Drag(20, 20, {{5, 5}});
    EXPECT_EQ(colour.List().GetCount(), 0);
    EXPECT_EQ(colour.List().GetSelected(), nullptr);
    EXPECT_EQ(v.Picture(), painted);

    // Near the edges every created point is inside the image, at most
    // columns - 4 and rows - 4, also after a drag out of it.
    Loaded grey(images->Slash(), "phantom.dcm");
    ASSERT_TRUE(grey.object);
    grey.Port().SetFitMode(0);
    grey.Port().GetDicomProcessing()->SetZoom(1.0f);
    viewport->Show(grey.Port());
    const TnaMeasurement& list = grey.List();
    auto inside = [&](const char* what) {
        const TnaShapeMeasurement* m = list.GetSelected();
        ASSERT_NE(m, nullptr) << what;
        for (int k = 0; k < m->GetPointCount(); ++k) {
            const TnaPoint p = m->GetPoint(k);
            EXPECT_GE(p.X, 0) << what << " " << k;
            EXPECT_GE(p.Y, 0) << what << " " << k;
            EXPECT_LE(p.X, 196) << what << " " << k;
            EXPECT_LE(p.Y, 116) << what << " " << k;
        }
        v.Key(Qt::NoModifier);
        EXPECT_EQ(list.GetCount(), 0) << what;
    };
    for (int mode : {3, 4, 5, 6}) {
        SCOPED_TRACE(mode);
        v.Tool(mode);
        v.Drag(199, 119);
        inside("bottom right");
        v.Drag(0, 0);
        inside("top left");
    }
    v.Tool(3);
    v.Drag(150, 100, {{200, 200}});
    inside("dragged out");
}

TEST_F(MeasurementShowPortTest, PhantomValuesMatchNumpy)
{
    Loaded image(images->Slash(), "phantom.dcm");
    ASSERT_TRUE(image.object);
    TiaShowPortBasis& port = image.Port();
    viewport->Show(port);  // fitted: canvas and stored pixels differ
    Viewport& v = *viewport;
    TnaMeasurement& list = image.List();
    EXPECT_FLOAT_EQ(list.GetVerticalScale(), 0.5f);
    EXPECT_FLOAT_EQ(list.GetHorizontalScale(), 0.7f);
    EXPECT_EQ(list.GetUnitName(), "mm");

    // A line across the disc and the gradient, an ellipse over the disc's
    // edge and the gradient's start.
    const TnaPoint lineFrom = ToCanvas(port, {10, 15}), lineTo = ToCanvas(port, {180, 100});
    v.Tool(3);
    v.Drag(lineFrom.X, lineFrom.Y);
    {
        const TnaShapeMeasurement* line = list.GetSelected();
        ASSERT_NE(line, nullptr);
        const TnaPoint grabbed = ToCanvas(port, line->GetPoint(0));
        v.Drag(grabbed.X, grabbed.Y, {{lineTo.X - grabbed.X, lineTo.Y - grabbed.Y}});
    }
    const TnaPoint low = ToCanvas(port, {90, 95});
    v.Tool(6);
    v.Drag(low.X, low.Y);
    const TnaPoint right = ToCanvas(port, list.GetSelected()->GetPoint(2));
    const TnaPoint wider = ToCanvas(port, {140, 0});
    v.Drag(right.X, right.Y, {{wider.X - right.X, 0}});
    ASSERT_EQ(list.GetCount(), 2);
    const auto* line = list.GetItem(0);
    const auto* ellipse = dynamic_cast<const TnaEllipseMeasurement*>(list.GetItem(1));
    ASSERT_NE(ellipse, nullptr);

    std::string args = images->Slash() + "phantom.dcm";
    for (int k = 0; k < 2; ++k)
        args += " " + std::to_string(line->GetPoint(k).X) + " " + std::to_string(line->GetPoint(k).Y);
    for (int k = 0; k < 4; ++k)
        args += " " + std::to_string(ellipse->GetPoint(k).X) + " " + std::to_string(ellipse->GetPoint(k).Y);
    const std::string script = WriteScript(images->path, "numpy_values.py", kNumpyValues);
    const auto run = testsupport::RunCommand("/usr/bin/python3 " + script + " " + args);
    const std::string& out = run.output;
    ASSERT_EQ(run.status, 0) << out;
    std::istringstream in(out);
    double length = 0, mean = 0, deviation = 0, area = 0;
    long long count = 0;
    ASSERT_TRUE(in >> length >> mean >> deviation >> area >> count) << out;

    EXPECT_NEAR(std::stod(line->GetValueText()), length, 0.01);
    EXPECT_GT(length, 100.0);  // the drag did reach across
    const TnaEllipseMeasurement::Statistics s = ellipse->ComputeStatistics();
    EXPECT_EQ(s.count, count);
    EXPECT_GT(count, 500);
    EXPECT_NEAR(s.mean, mean, 0.01);
    EXPECT_NEAR(s.deviation, deviation, 0.01);
    EXPECT_NEAR(s.area, area, 0.01);
    EXPECT_GT(deviation, 1.0);  // both the disc and the gradient are inside
    // The label shows the same numbers.
    EXPECT_EQ(ellipse->GetTexts()[1], "Avg =" + FormatFixed2(s.mean));
    EXPECT_NEAR(ellipse->GetMean(), mean, 0.01);
}

TEST_F(MeasurementShowPortTest, MeasurementsFollowTheView)
{
    Loaded image(images->Slash(), "phantom.dcm");
    ASSERT_TRUE(image.object);
    TiaShowPortBasis& port = image.Port();
    port.SetFitMode(0);
    port.GetDicomProcessing()->SetZoom(1.0f);
    viewport->Show(port);
    Viewport& v = *viewport;
    v.Tool(3);
    v.Drag(30, 30, {{40, 20}});
    v.Tool(6);
    v.Drag(120, 60, {{0, 16}});
    TnaMeasurement& list = image.List();
    ASSERT_EQ(list.GetCount(), 2);
    std::vector<TnaPoint> stored;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < list.GetItem(i)->GetPointCount(); ++k) stored.push_back(list.GetItem(i)->GetPoint(k));

    TnaDicomProcessingBasis* view = port.GetDicomProcessing();
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"zoom", [&] { view->SetZoom(1.5f); }},
        {"pan", [&] { view->Pan(25, 10); }},
        {"turn left", [&] { view->RotateLeft(); }},
        {"turn right", [&] { view->RotateRight(); view->RotateRight(); }},
        {"mirror left-right", [&] { view->FlipHorizontal(); }},
        {"mirror top-bottom", [&] { view->FlipVertical(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        port.Draw();
        const QImage picture = v.Picture();
        std::size_t n = 0;
        for (int i = 0; i < 2; ++i) {
            const TnaShapeMeasurement* m = list.GetItem(i);
            for (int k = 0; k < m->GetPointCount(); ++k) {
                const TnaPoint p = m->GetPoint(k);
                EXPECT_EQ(p.X, stored[n].X);
                EXPECT_EQ(p.Y, stored[n].Y);
                ++n;
                const TnaPoint c = ToCanvas(port, p);
                const TnaPoint drawn = m->GetShape().GetPoint(k);
                EXPECT_EQ(drawn.X, c.X);
                EXPECT_EQ(drawn.Y, c.Y);
                EXPECT_TRUE(ColourNear(picture, kMeasurementRgb, c.X, c.Y, 3)) << i << " " << k;
            }
            EXPECT_TRUE(m->IsLabelShown());
        }
        // The ellipse's label hangs below its lowest drawn point.
        const TnaShapeMeasurement* e = list.GetItem(1);
        int lowest = e->GetShape().GetPoint(0).Y;
        for (int k = 1; k < 4; ++k) lowest = std::max(lowest, e->GetShape().GetPoint(k).Y);
        const auto& label = static_cast<const TiaShapeLabelEllipse&>(e->GetLabel());
        EXPECT_GT(label.GetUpper().GetCorners()[0].Y, lowest);
    }
}

TEST_F(MeasurementShowPortTest, PartnerRingsFollowTheMarkerFlagAndTheView)
{
    const std::string lumeda = "IM0001 100 60 20 nodule\r\nIM0001 40 120 1 spot\r\nIM9999 10 10 4 elsewhere\r\n";
    Loaded image(images->Slash(), "IM0001.dcm", lumeda);
    ASSERT_TRUE(image.object);
    ASSERT_EQ(image.record->FFindings.size(), 2u);
    TiaShowPortBasis& port = image.Port();
    ASSERT_NE(port.GetLumeda(), nullptr);
    EXPECT_EQ(port.GetLumeda()->GetCount(), 2);
    port.SetFitMode(0);
    port.GetDicomProcessing()->SetZoom(1.0f);
    viewport->Show(port);
    Viewport& v = *viewport;
    const int ringPixelsOff = CountColour(v.Picture(), kGreenRgb);
    EXPECT_EQ(ringPixelsOff, 0);

    // Flag set: a green ring of diameter 2 x (size / 2 + 5) around each
    // finding, drawn with every paint (its outline may lie a pixel off the
    // box: the checks allow for it).
    TnaDicomProcessingBasis* view = port.GetDicomProcessing();
    view->SetLungCADVisible(true);
    auto ringAround = [&](const QImage& picture, TnaPoint centre, int radius) {
        const TnaPoint c = ToCanvas(port, centre);
        return ColourNear(picture, kGreenRgb, c.X + radius, c.Y, 2) &&
               ColourNear(picture, kGreenRgb, c.X - radius, c.Y, 2) &&
               ColourNear(picture, kGreenRgb, c.X, c.Y + radius, 2) &&
               ColourNear(picture, kGreenRgb, c.X, c.Y - radius, 2) &&
               !ColourNear(picture, kGreenRgb, c.X, c.Y, std::max(1, radius * 6 / 10 - 2));
    };
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"as stored", [] {}},
        {"turned", [&] { view->RotateLeft(); }},
        {"mirrored", [&] { view->FlipHorizontal(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        port.Draw();
        const QImage picture = v.Picture();
        EXPECT_TRUE(ringAround(picture, {60, 100}, 15));
        EXPECT_TRUE(ringAround(picture, {120, 40}, 5));
        const TnaShapeMeasurement* ring = port.GetLumeda()->GetItem(0);
        EXPECT_EQ(ring->GetShape().GetPenWidth(), 2);
        EXPECT_FALSE(ring->IsLabelShown());
    }
    // Cleared: the next paint has none.
    view->SetLungCADVisible(false);
    port.Draw();
    EXPECT_EQ(CountColour(v.Picture(), kGreenRgb), 0);

    // A malformed line anywhere gives no findings and no rings.
    Loaded malformed(images->Slash(), "IM0001.dcm", "IM0001 100 60 20 nodule\nIM0001 12a 60 20 bad\n");
    ASSERT_TRUE(malformed.object);
    EXPECT_TRUE(malformed.record->FFindings.empty());
    EXPECT_EQ(malformed.Port().GetLumeda(), nullptr);
    malformed.Port().GetDicomProcessing()->SetLungCADVisible(true);
    viewport->Show(malformed.Port());
    EXPECT_EQ(CountColour(v.Picture(), kGreenRgb), 0);
}

TEST(CanvasPicture, OverlaysDrawOnTheShownBitmapAtEitherDepth)
{
    platform::PlatformImageView view(nullptr);
    platform::PlatformImage* picture = &view.Picture();
    for (int depth : {24, 8}) {
        SCOPED_TRACE(depth);
        view.SetDepth(depth);
        view.SetImageSize(40, 30);
        EXPECT_EQ(&view.Picture(), picture);  // one object across depth and size
        EXPECT_EQ(picture->Width(), 40);
        EXPECT_EQ(picture->Height(), 30);
        EXPECT_EQ(picture->BitsPerPixel(), depth == 8 ? 8 : 32);
        view.Fill(0);
        {
            platform::PlatformPainter painter(*picture);
            painter.SetPen(0xFFFFFF, 1);
            painter.MoveTo(5, 10);
            painter.LineTo(30, 10);
        }
        EXPECT_EQ(qGray(view.Bitmap().pixel(12, 10)), 255);
        EXPECT_EQ(qGray(view.Bitmap().pixel(12, 11)), 0);
        // Saved and put back byte for byte through the picture.
        const QImage before = view.Bitmap().copy();
        const platform::PlatformImage piece = picture->Copy(0, 5, 40, 10);
        view.Fill(0x808080);
        picture->Paste(piece, 0, 5);
        EXPECT_EQ(view.Bitmap().copy(0, 5, 40, 10), before.copy(0, 5, 40, 10));
    }
}

TEST_F(MeasurementShowPortTest, ShowPortOutlivingItsCanvasFreesWithoutDrawing)
{
    auto image = std::make_unique<Loaded>(images->Slash(), "IM0001.dcm", "IM0001 50 50 10 nodule\n");
    ASSERT_TRUE(image->object);
    image->Port().GetDicomProcessing()->SetLungCADVisible(true);
    viewport->Show(image->Port());
    for (int mode : {3, 4, 5, 6}) {
        viewport->Tool(mode);
        viewport->Drag(20 + 25 * mode, 40, {{6, 6}});
    }
    ASSERT_EQ(image->List().GetCount(), 4);
    // The viewport and its canvases go first; the image's measurements and
    // rings are freed later without touching the canvas (the sanitizer
    // watches the freed memory).
    viewport.reset();
    owner.reset();
    image.reset();
}

// A distance dragged over the canvas the way a mouse moves, a pixel at a
// time, at every zoom, pan, turn and mirror, with the picture smaller and
// larger than the viewport: the line's end is drawn under the pointer where
// the button comes up (within the screen size of one stored pixel), and its
// value is the dragged length turned into stored pixels (a turn swaps the
// axes) times the phantom's spacing (0.5 between rows, 0.7 between columns).
TEST_F(MeasurementShowPortTest, DistanceEndsUnderThePointerInEveryView)
{
    struct Case {
        const char* name;
        float zoom;
        int panX, panY;
        bool left, right, flipH, flipV;
        QPoint press, release;
    };
    const Case cases[] = {
        {"as stored", 1.0f, 0, 0, false, false, false, false, {20, 20}, {170, 95}},
        {"enlarged", 2.0f, 0, 0, false, false, false, false, {30, 40}, {331, 197}},
        {"reduced", 0.5f, 0, 0, false, false, false, false, {10, 10}, {90, 53}},
        {"larger than the viewport, panned", 3.0f, 40, 25, false, false, false, false, {50, 60}, {350, 301}},
        {"turned left", 1.0f, 0, 0, true, false, false, false, {10, 20}, {100, 180}},
        {"turned right, mirrored", 2.0f, 0, 0, false, true, true, false, {20, 30}, {221, 341}},
        {"mirrored top-bottom, enlarged", 1.5f, 0, 0, false, false, false, true, {15, 20}, {280, 161}},
        {"dragged back", 1.0f, 0, 0, false, false, true, true, {170, 95}, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded image(images->Slash(), "phantom.dcm");
        ASSERT_TRUE(image.object);
        TiaShowPortBasis& port = image.Port();
        port.SetFitMode(0);
        TnaDicomProcessingBasis* view = port.GetDicomProcessing();
        view->SetZoom(c.zoom);
        if (c.left) view->RotateLeft();
        if (c.right) view->RotateRight();
        if (c.flipH) view->FlipHorizontal();
        if (c.flipV) view->FlipVertical();
        viewport->Show(port);
        if (c.panX || c.panY) {
            view->Pan(c.panX, c.panY);
            port.Draw();
        }
        const QImage picture = viewport->Picture();
        ASSERT_TRUE(picture.rect().contains(c.press) && picture.rect().contains(c.release));
        if (c.zoom > 2.0f) {
            EXPECT_LT(picture.width(), int(200 * c.zoom));  // a part of the image
        }
        viewport->Tool(3);
        // One pixel per step along each axis until the release point.
        std::vector<std::pair<int, int>> steps;
        for (QPoint p = c.press; p != c.release;) {
            const QPoint step((c.release.x() > p.x()) - (c.release.x() < p.x()),
                              (c.release.y() > p.y()) - (c.release.y() < p.y()));
            steps.emplace_back(step.x(), step.y());
            p += step;
        }
        viewport->Drag(c.press.x(), c.press.y(), steps);
        const TnaShapeMeasurement* line = image.List().GetSelected();
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->GetGrabbed(), 0);
        const TnaPoint end = line->GetShape().GetPoint(0);
        const int slack = std::max(1, int(std::ceil(c.zoom))) - 1;
        EXPECT_LE(std::abs(end.X - c.release.x()), slack) << end.X << "," << end.Y;
        EXPECT_LE(std::abs(end.Y - c.release.y()), slack) << end.X << "," << end.Y;
        EXPECT_TRUE(ColourNear(viewport->Picture(), kMeasurementRgb, c.release.x(), c.release.y(), 4 + slack));

        const bool turned = c.left || c.right;
        const double across = (c.release.x() - c.press.x()) / double(c.zoom),
                     down = (c.release.y() - c.press.y()) / double(c.zoom);
        const double columns = turned ? down : across, rows = turned ? across : down;
        const double expected = std::hypot(columns * 0.7, rows * 0.5);
        // A stored pixel covers more than one screen pixel when enlarged:
        // each end lies somewhere in its pixel.
        const double tolerance = c.zoom > 1.0f ? std::hypot(0.7, 0.5) : 0.006;
        EXPECT_NEAR(std::stod(line->GetValueText()), expected, tolerance);
        viewport->CloseAll();
    }
}
