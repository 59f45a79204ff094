// The magnifier managers and adapter: the lens fed from a real image of a
// loaded series (its prepared frame, record, window and view) against the
// numpy reference, the lens control over the canvas, and the adapter's
// binding of the magnifier window and the canvas mouse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "RecordingUserInterface.h"
#include "ViewerFixture.h"
#include "support/RunCommand.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/canvas/TabCanvasProcess.h"
#include "platform/gui/PlatformControls.h"
#include "viewer/TnaDicomPackageMPR.h"
#include "viewer/lens/TnaMagnifierInterface.h"
#include "viewer/lens/TnaMagnifierManager.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

using viewertest::RecordingUserInterface;
using viewertest::Road;

// One file loaded as a series and shown, whole, on a canvas at zoom 1.
struct ShownSeries {
    // Members are destroyed from the bottom up, so the lens image and the viewport go before the
    // host panel they were built on. The road goes last, because its packages are what the two raw
    // pointers below point into.
    Road road;
    platform::PlatformPanel host{nullptr};
    std::unique_ptr<TabCanvasManagerProcess> viewport;
    platform::PlatformImageView lensImage{&host};
    // Both pointers are borrowed from the road and stay null when loading yields no image. A
    // package without images still leaves port null, so the tests assert on port before they use
    // it.
    TnaDicomPackageBasis* package = nullptr;
    TiaShowPortBasis* port = nullptr;

    ShownSeries(const std::string& folder, const std::string& name, const std::string& modality)
    {
        host.SetBounds(0, 0, 800, 800);
        viewport = std::make_unique<TabCanvasManagerUsual>(&host, 1, 1);
        viewport->SetWidth(700);
        viewport->SetHeight(700);
        TnaRecordList records;
        auto node = viewertest::MakeSeries(folder, {name}, modality, records);
        // EXPECT rather than ASSERT: a fatal assertion returns from its function, which googletest
        // does not support in a constructor. A failed load is recorded here and then shows up as a
        // null port.
        EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, 1, false), "");
        road.Settle();
        package = road.packages->GetPackage(1);
        if (!package || package->GetCount() == 0) return;
        port = package->GetObject(0)->GetShowPort();
        // The port gets its buffer and its canvas, and fit mode 0, before the first Draw. It is
        // drawn again after Settle so that the canvas holds the picture as settling left it; the
        // tests then require buffer state 2.
        port->AllocateBuffer();
        port->AttachCanvas(viewport->GetCanvas(0));
        port->GetDicomProcessing()->SetFitMode(0);
        port->Draw();
        road.Settle();
        port->Draw();
    }
};

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path)
{
    // The stream buffer iterators copy raw bytes without skipping white space. A file that cannot
    // be opened gives an empty vector, which the caller catches through its size check.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The lens of a package's manager, pressed at (x, y) of the canvas image,
// against the numpy reference render of the same file (or of `reference`,
// the same picture stored otherwise), window and place.
void CheckAgainstReference(const std::string& folder, const std::string& name, const std::string& modality,
                           TnaPixelsBuffer::Element element, float factor, std::int32_t size, bool optimize,
                           bool negative, const std::string& reference = {})
{
    // A failed ASSERT leaves just this helper and the calling test goes on with its next picture,
    // so the trace is what tells the failures of the different files apart.
    SCOPED_TRACE(name);
    ShownSeries shown(folder, name, modality);
    ASSERT_NE(shown.port, nullptr);
    TnaPixelsBuffer* buffer = shown.port->GetPixelsBuffer();
    ASSERT_EQ(buffer->GetState(), 2);
    EXPECT_EQ(buffer->GetSampleType(), element);
    // Inversion is set on the image's processing, not on the magnifier manager, and before Start,
    // so that the pressed lens has to pick it up from the view.
    shown.port->GetDicomProcessing()->SetInvert(negative);

    TnaMagnifierManagerBasis* manager = shown.package->GetMagnifierManager();
    ASSERT_NE(manager, nullptr);
    manager->SetLensImage(&shown.lensImage);
    manager->SetFactor(factor);
    manager->SetSize(size);
    manager->SetOptimization(optimize);
    // Different fractions for the two axes, so that swapped coordinates would show: a 128 x 128
    // frame gives x = 42 and y = 64.
    const std::int32_t x = buffer->GetWidth() / 3, y = buffer->GetHeight() / 2;
    manager->Start(x, y);
    const TnaMagnifier& lens = manager->GetLens();
    ASSERT_TRUE(lens.IsVisible());

    // May be null, as the fallbacks below allow for: the script is then given window 256 and level
    // 128.
    const TnaWindowLevel* wl = shown.port->GetWindowLevel();
    const TnaRect visible = buffer->GetRect();
    // The process id and the file name keep test processes running at the same time out of each
    // other's output.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lens_manager_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(dir);
    const float zoom = shown.port->GetDicomProcessing()->GetZoom();
    // One comma-separated case in the order the script is given it: factor, zoom, size,
    // optimization, negative, x, y, bits per pixel, left, top, window, level. The floats go
    // through to_string, so a case at factor 2 and zoom 1 on a 128 x 128 frame begins
    // "2.000000,1.000000,200,1,0,42,64". The values are read back from the port and the lens where
    // possible, so both sides render the same view.
    const std::string cases = std::to_string(factor) + "," + std::to_string(zoom) + "," + std::to_string(size) + "," + (optimize ? "1" : "0") +
                              "," + (negative ? "1" : "0") + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                              std::to_string(lens.GetBytesPerPixel() == 3 ? 24 : 8) + "," +
                              std::to_string(visible.Left) + "," + std::to_string(visible.Top) + "," +
                              std::to_string(wl ? wl->GetWindow() : 256) + "," +
                              std::to_string(wl ? wl->GetLevel() : 128);
    // ORVENIX_SOURCE_DIR is a string literal that the compiler joins with its neighbours. The
    // single quotes keep paths with spaces in one piece in the shell. A given reference changes
    // just the file the script reads; window, level and place still come from the image under the
    // lens.
    const std::string command = "/usr/bin/python3 '" ORVENIX_SOURCE_DIR "/tests/viewer/magnifier_lens_reference.py' '" +
                                folder + (reference.empty() ? name : reference) + "' 0 '" + dir.string() + "' '" +
                                cases + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Read into memory before the folder is removed on the next line.
    const std::vector<std::uint8_t> expected = ReadAll(dir / "ref_0.bin");
    std::filesystem::remove_all(dir);
    // A square of side GetSize, for example 200 x 200 x 1 = 40000 bytes for a grey lens. The size
    // must match before the loop below may index expected with the same i.
    const std::size_t bytes = std::size_t(lens.GetSize()) * std::size_t(lens.GetSize()) * std::size_t(lens.GetBytesPerPixel());
    ASSERT_EQ(expected.size(), bytes);
    std::size_t differing = 0;
    // Each comparison adds 0 or 1, so a wrong picture gives one failure with a count instead of
    // thousands of messages.
    for (std::size_t i = 0; i < bytes; ++i) differing += lens.GetOutput()[i] != expected[i];
    EXPECT_EQ(differing, 0u);

    // The lens control shows the picture over the canvas image's panel.
    EXPECT_TRUE(shown.lensImage.IsVisible());
    EXPECT_EQ(shown.lensImage.Width(), lens.GetSize());
    EXPECT_EQ(shown.lensImage.Left(), lens.GetLensLeft());
    EXPECT_EQ(shown.lensImage.Top(), lens.GetLensTop());
    const std::int32_t l = lens.GetSize();
    const std::uint8_t* bottomLeft = lens.GetOutput();
    // The lens output starts with its bottom row, while ScanLine counts from the top, so the first
    // output byte belongs at the start of scan line l - 1. A picture copied upside down would
    // generally fail here.
    const std::uint8_t* shownBottom = shown.lensImage.ScanLine(l - 1);
    EXPECT_EQ(shownBottom[0], bottomLeft[0]);
    manager->Stop();
    EXPECT_FALSE(shown.lensImage.IsVisible());
    EXPECT_FALSE(lens.IsVisible());
}

TEST(MagnifierManager, LensOfTheShownImageEqualsTheReference)
{
    const std::string data = viewertest::DataFolder();
    const std::string derived = viewertest::DerivedFolder();
    // Between them the four cases cover signed, unsigned and 32-bit elements, optimization on and
    // off, and both polarities.
    CheckAgainstReference(data, "pydicom__test_files_CT_small.dcm", "CT", TnaPixelsBuffer::Element::S16, 2.0f, 200,
                          true, false);
    CheckAgainstReference(data, "pydicom__test_files_CT_small.dcm", "CT", TnaPixelsBuffer::Element::S16, 3.0f, 144,
                          false, true);
    CheckAgainstReference(derived, "derived__RG3__native_el.dcm", "CR", TnaPixelsBuffer::Element::U16, 2.0f, 200, true, false);
    CheckAgainstReference(derived, "derived__US1__rle.dcm", "US", TnaPixelsBuffer::Element::Pixel32, 2.0f, 100, true, true);
}

// Signed 12-bit samples whose negatives are not sign-extended: the lens
// shows the values, as the reference shows the same values stored
// sign-extended (stored_bits_maker.py), at the image's default window.
TEST(MagnifierManager, LensShowsTheStoredBitsValues)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/lens_bits_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    // The slash is needed because CheckAgainstReference joins folder and file name without adding
    // one.
    const std::string dir = std::string(name) + "/";
    const testsupport::CommandResult made = testsupport::RunCommand(
        "/usr/bin/python3 '" ORVENIX_SOURCE_DIR "/tests/display/stored_bits_maker.py' '" + dir + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    CheckAgainstReference(dir, "signed12.dcm", "OT", TnaPixelsBuffer::Element::S16, 2.0f, 100, true, false,
                          "signed12ext.dcm");
    CheckAgainstReference(dir, "signed12.dcm", "OT", TnaPixelsBuffer::Element::S16, 3.0f, 100, false, false,
                          "signed12ext.dcm");
    std::filesystem::remove_all(dir);
}

TEST(MagnifierManager, PackagesOwnALensOfTheirKind)
{
    Road road;
    TnaRecordList records;
    auto node = viewertest::MakeSeries(viewertest::DataFolder(), viewertest::VolumeNames(), "MR", records);
    // The last argument is true here and false in ShownSeries. The dynamic_casts below show which
    // kind of package, and so which kind of magnifier manager, each load produced.
    ASSERT_EQ(road.packages->LoadPackage(std::move(node), records, 1, true), "");
    auto* mpr = dynamic_cast<TnaDicomPackageMPR*>(road.packages->GetPackage(1));
    ASSERT_NE(mpr, nullptr);
    ASSERT_NE(mpr->GetMagnifierManager(), nullptr);
    EXPECT_NE(dynamic_cast<TnaMagnifierManagerMPR*>(mpr->GetMagnifierManager()), nullptr);
    ShownSeries usual(viewertest::DataFolder(), "pydicom__test_files_CT_small.dcm", "CT");
    ASSERT_NE(usual.package, nullptr);
    EXPECT_NE(dynamic_cast<TnaMagnifierManagerUsual*>(usual.package->GetMagnifierManager()), nullptr);
    // A new lens starts at factor 2, side 80, optimization on.
    EXPECT_FLOAT_EQ(usual.package->GetMagnifierManager()->GetFactor(), 2.0f);
    EXPECT_EQ(usual.package->GetMagnifierManager()->GetSize(), 80);
    EXPECT_TRUE(usual.package->GetMagnifierManager()->IsOptimization());
    // No current image on a canvas: a press shows nothing.
    TnaMagnifierManagerBasis* m = mpr->GetMagnifierManager();
    m->Start(10, 10);
    EXPECT_FALSE(m->GetLens().IsVisible());
}

// Copies of the small CT edited with pydicom: rescale slopes of 0, 0.25 and
// 1e-6 and a window width of 2^31. The lens at factor 1 and side 300 over the
// 128 x 128 frame reads only the frame and keeps its table within the stored
// range (the sanitizers watch the rest).
TEST(MagnifierManager, EditedRescaleAndWindowOnASmallFrame)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lens_edited_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string source = viewertest::DataFolder() + "pydicom__test_files_CT_small.dcm";
    // Each tuple edits one property and leaves the other as None, so a failure points to the slope
    // or to the window. The width 2147483648 is one more than a signed 32-bit integer can hold.
    const std::string script =
        "import sys, pydicom\n"
        "src, out = sys.argv[1], sys.argv[2]\n"
        "for name, slope, width in (('slope0', '0', None), ('slope025', '0.25', None), ('slope1e-6', '1e-6', None),\n"
        "                           ('wide', None, '2147483648')):\n"
        "    ds = pydicom.dcmread(src)\n"
        "    if slope is not None: ds.RescaleSlope = slope\n"
        "    if width is not None: ds.WindowWidth = width; ds.WindowCenter = '40'\n"
        "    ds.save_as(out + '/' + name + '.dcm')\n";
    {
        // The inner scope closes the stream, which writes the script out to disk before python3 is
        // started on it.
        std::ofstream py(dir / "edit.py");
        py << script;
    }
    const testsupport::CommandResult made = testsupport::RunCommand(
        "/usr/bin/python3 '" + (dir / "edit.py").string() + "' '" + source + "' '" + dir.string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    for (const char* name : {"slope0.dcm", "slope025.dcm", "slope1e-6.dcm", "wide.dcm"}) {
        SCOPED_TRACE(name);
        ShownSeries shown(dir.string() + "/", name, "CT");
        ASSERT_NE(shown.port, nullptr);
        ASSERT_EQ(shown.port->GetPixelsBuffer()->GetState(), 2);
        TnaMagnifierManagerBasis* manager = shown.package->GetMagnifierManager();
        manager->SetLensImage(&shown.lensImage);
        manager->SetFactor(1.0f);
        manager->SetSize(300);
        for (const bool optimize : {true, false}) {
            manager->SetOptimization(optimize);
            // A window centred this close to the corner would start at negative coordinates, so
            // the origin checks below prove that it is held inside the frame.
            manager->Start(5, 5);
            const TnaMagnifier& lens = manager->GetLens();
            ASSERT_TRUE(lens.IsVisible());
            EXPECT_GE(lens.GetOriginX(), 0);
            EXPECT_GE(lens.GetOriginY(), 0);
            // 65536 is the number of distinct values a 16-bit sample can have.
            EXPECT_LE(lens.GetTableLength(), std::size_t(65536));
            // Near the opposite corner of the 128 x 128 frame, to drive reads at the right and
            // bottom edges as well. Stop then hides the lens, so the next round starts from a
            // fresh press.
            manager->Move(120, 120);
            manager->Stop();
        }
    }
    std::filesystem::remove_all(dir);
}

// The size the magnifier window's choice shows for a pushed size.
std::int32_t Choice(const std::string& pushed)
{
    // Takes the number after the last space, so "Magnifier.SetSize 90" gives 90 and the choice
    // 100. The pushed number is not the lens side itself: the default side 80 is pushed as 90, and
    // side 144 must arrive as a value from 150 to 199 to show as 150.
    const std::int32_t size = std::stoi(pushed.substr(pushed.rfind(' ') + 1));
    return size < 150 ? 100 : size >= 200 ? 200 : 150;
}

TEST(MagnifierAdapter, WindowEventsCanvasMouseAndPushedState)
{
    ShownSeries shown(viewertest::DataFolder(), "pydicom__test_files_CT_small.dcm", "CT");
    ASSERT_NE(shown.port, nullptr);
    RecordingUserInterface ui;
    ui.Create();
    TanIMagnifier& window = *ui.GetMagnifier();
    // Declared after shown and ui, so the adapter is destroyed while the viewport and the window
    // it is bound to still exist.
    TnaMagnifierInterface adapter;
    adapter.SetUserInterface(&ui);
    std::int32_t beforeChange = 0, changed = 0;
    adapter.OnBeforeChange = [&] { ++beforeChange; };
    adapter.OnChanged = [&](bool) { ++changed; };
    TnaMagnifierManagerBasis* manager = shown.package->GetMagnifierManager();
    adapter.SetManager(manager);
    EXPECT_EQ(manager->GetLensImage(), window.GetLensImage()) << "the window's lens control";
    adapter.SetCanvasManager(shown.viewport.get());

    // Set on the manager directly, behind the window's back, so that Activate has a state to push
    // that the window has not seen. Clearing the log next leaves just the entries of Activate to
    // compare.
    manager->SetFactor(2.7f);
    ui.log.Clear();
    adapter.Activate(true);
    EXPECT_EQ(ui.log.Take(), (std::vector<std::string>{"Magnifier.SetFactor 2", "Magnifier.SetOptimization 1",
                                                       "Magnifier.SetSize 90"}))
        << "the factor truncated";
    struct Size {
        // chosen is what the window reports, side is what the manager makes of it, and choice is
        // what the window shows after the push back. They differ for 150, which gives a side of
        // 144.
        std::int32_t chosen, side, choice;
    };
    for (const Size s : {Size{100, 100, 100}, Size{150, 144, 150}, Size{200, 200, 200}}) {
        window.OnSize(s.chosen);
        EXPECT_EQ(manager->GetSize(), s.side);
        // The log is not cleared between rounds, so the newest push is the last entry; the
        // emptiness check must come before back().
        const auto pushed = ui.log.With("Magnifier.SetSize");
        ASSERT_FALSE(pushed.empty());
        EXPECT_EQ(Choice(pushed.back()), s.choice) << s.chosen;
    }
    window.OnOptimization(false);
    EXPECT_FALSE(manager->IsOptimization());
    EXPECT_EQ(ui.log.With("Magnifier.SetOptimization").back(), "Magnifier.SetOptimization 0");

    // A factor change while the lens is hidden takes effect at the next press.
    window.OnFactor(3);
    EXPECT_FALSE(manager->GetLens().IsVisible());
    EXPECT_EQ(ui.log.With("Magnifier.SetFactor").back(), "Magnifier.SetFactor 3");
    platform::PlatformImageView& lensImage = *window.GetLensImage();
    // The window events above may already have raised the counter, so the press is measured
    // against this snapshot.
    const std::int32_t before = beforeChange;
    shown.viewport->OnMagnifierDown(40, 40);
    EXPECT_GT(beforeChange, before) << "using the lens stops cine";
    EXPECT_TRUE(manager->GetLens().IsVisible());
    // The side of 200 chosen last, divided by factor 3 in integers: 66 samples. With the old
    // factor 2.7 it would not be 66.
    EXPECT_EQ(manager->GetLens().GetWindowSide(), 200 / 3);
    EXPECT_TRUE(lensImage.IsVisible());
    // The start position is taken from the control, so the check depends on the movement alone:
    // the pointer goes from x = 40 to 80 and the lens must follow by 40.
    const std::int32_t left = lensImage.Left();
    shown.viewport->OnMagnifierMove(80, 40);
    EXPECT_EQ(lensImage.Left(), left + 40);
    shown.viewport->OnMagnifierUp();
    EXPECT_FALSE(lensImage.IsVisible());
    EXPECT_EQ(changed, 0) << "only the lens is repainted";

    // Tools off: the window no longer reaches the lens, the canvas still does.
    adapter.Activate(false);
    // The handlers are cleared, not left in place and ignored. The canvas handlers were bound by
    // SetCanvasManager and do not depend on Activate.
    EXPECT_FALSE(window.OnFactor.IsFilled());
    EXPECT_FALSE(window.OnSize.IsFilled());
    EXPECT_FALSE(window.OnOptimization.IsFilled());
    shown.viewport->OnMagnifierDown(40, 40);
    EXPECT_TRUE(manager->GetLens().IsVisible());
    shown.viewport->OnMagnifierUp();
    EXPECT_FALSE(manager->GetLens().IsVisible());
}

// The display controller binds the series' lens to its viewport.
TEST(MagnifierAdapter, TheDisplayControllerBindsTheSeriesLens)
{
    ShownSeries shown(viewertest::DataFolder(), "pydicom__test_files_CT_small.dcm", "CT");
    ASSERT_NE(shown.port, nullptr);
    RecordingUserInterface ui;
    ui.Create();
    TnaShowDicomPackage show(1, {});
    show.SetUserInterface(&ui);
    show.SetCanvasManager(shown.viewport.get());
    show.SetPackage(shown.package);
    // Drops what binding the interface, canvas and package may have logged. The "Magnifier."
    // prefix below then picks out this window's entries from those of the other tools.
    ui.log.Clear();
    show.ActivateTools(true);
    EXPECT_EQ(ui.log.With("Magnifier."), (std::vector<std::string>{"Magnifier.SetFactor 2",
                                                                   "Magnifier.SetOptimization 1",
                                                                   "Magnifier.SetSize 90"}));
    ui.GetMagnifier()->OnFactor(1);
    EXPECT_FLOAT_EQ(shown.package->GetMagnifierManager()->GetFactor(), 1.0f);
    shown.viewport->OnMagnifierDown(30, 30);
    EXPECT_TRUE(shown.package->GetMagnifierManager()->GetLens().IsVisible());
    shown.viewport->OnMagnifierUp();
    // Takes the lens off the viewport. The package itself still belongs to shown.road, so it can
    // be asked afterwards whether the second press reached its lens.
    show.SetPackage(nullptr);
    shown.viewport->OnMagnifierDown(30, 30);
    EXPECT_FALSE(shown.package->GetMagnifierManager()->GetLens().IsVisible());
}

}  // namespace
