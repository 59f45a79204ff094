// orvenix-demo: shows the sample files until the viewer exists. Copies the
// sample files into a work folder, reads each file's record and groups them
// into patients, studies and series. With a display it opens one viewport
// (a canvas manager) on the first series: up to 2 x 2 images, the left button
// pans (right-click menu: window/level, zoom, stack, pan). Without a display
// it renders the first image of each series into BMP files and says where.
//
//   orvenix-demo [--data FOLDER] [--work FOLDER] [--out FOLDER] [--offscreen]
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dicom/elements/TanValueGetters.h"
#include "dicom/files/TanDicomFileObject.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/view/TnaDisplayLog.h"
#include "records/patients/TabPatientList.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "platform/FileRange.h"

namespace fs = std::filesystem;

namespace {

// The patients own the whole tree, and the series pointers only borrow nodes from it. Nodes live
// on the heap, so moving a Demo keeps the pointers valid, but they must not outlive the patients.
struct Demo {
    std::vector<std::unique_ptr<TabPatientContainerNode>> patients;
    std::vector<TabSeriesContainerNode*> series;  // in order of first file
};

// Joins the values of an element with backslashes, the DICOM separator: "A" and "B" become "A\B".
// A missing tag, or one with a count of 0, still goes through the loop once and gives an empty
// string.
std::string Text(const QVN_dicom::TanDDESet& set, std::uint32_t tag)
{
    std::string out;
    const int n = QVN_dicom::FindValueCount(set, tag).value_or(1);
    for (int i = 0; i < std::max(n, 1); ++i) {
        if (i) out += '\\';
        out += QVN_dicom::FindString(set, tag, i).value_or("");
    }
    return out;
}

// Copies the sample files and builds the tree from the copies.
Demo Build(const fs::path& data, const fs::path& work)
{
    Demo demo;
    fs::create_directories(work);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no fixed order. Sorting keeps the order of series, and of the images
    // in each, the same from run to run.
    std::sort(files.begin(), files.end());
    // Lookup tables for this function only; the nodes they point to belong to the tree.
    std::map<std::string, TabPatientContainerNode*> patients;
    std::map<std::string, TabStudyContainerNode*> studies;
    std::map<std::string, TabSeriesContainerNode*> seriesByUid;
    const std::string folder = work.string() + "/";
    for (const fs::path& file : files) {
        const fs::path copy = work / file.filename();
        std::error_code ec;
        // A copy already in the work folder is kept, not refreshed. When the copying fails, ec is
        // set and the file is skipped.
        if (!fs::exists(copy)) fs::copy_file(file, copy, ec);
        if (ec) continue;
        const std::string name = file.filename().string();
        // The file is read twice: this record supplies the validity, the frame count and the image
        // data description, while the header below supplies the grouping tags. A failure in either
        // skips the file without ending the build.
        TanImageDicomFileInfo read(copy.string(), name);
        if (!read.FValid || read.FFrameCount < 1) continue;
        QVN_dicom::TanDicomFileObject header;
        if (!header.ReadHeader(copy.string()).empty()) continue;
        const QVN_dicom::TanDDESet& set = header.FData;
        const std::string charset = Text(set, 0x00080005);
        // ID and name together, so patients who share an ID, or have none, stay apart when their
        // names differ.
        const std::string patientKey = Text(set, 0x00100020) + "|" + Text(set, 0x00100010);
        // A reference into the map: a new key starts as null, and assigning through the reference
        // below also records the node for later files. Studies and series use the same pattern.
        TabPatientContainerNode*& patient = patients[patientKey];
        if (!patient) {
            demo.patients.push_back(std::make_unique<TabPatientContainerNode>());
            patient = demo.patients.back().get();
            patient->SetField(0, Text(set, 0x00100020));
            patient->SetField(1, Text(set, 0x00100010));
            patient->SetField(2, Text(set, 0x00100030));
            patient->SetField(3, Text(set, 0x00100040));
            patient->SetField(4, charset);
        }
        const std::string studyUid = Text(set, 0x0020000D);
        // Looked up by UID alone, so a file joins whichever study was first made under that UID.
        // The fields come from that first file.
        TabStudyContainerNode*& study = studies[studyUid];
        if (!study) {
            patient->FStudies.push_back(std::make_unique<TabStudyContainerNode>());
            study = patient->FStudies.back().get();
            study->FPatient = patient;
            study->SetField(1, studyUid);
            study->SetField(2, Text(set, 0x00080020));
            study->SetField(3, Text(set, 0x00080030));
            study->SetField(4, Text(set, 0x00080060));
            study->SetField(5, Text(set, 0x00081030));
            study->SetField(8, charset);
        }
        // The study UID is part of the key, so a series UID that occurs in two studies gives two
        // series nodes.
        const std::string seriesUid = Text(set, 0x0020000E) + "|" + studyUid;
        TabSeriesContainerNode*& series = seriesByUid[seriesUid];
        if (!series) {
            study->FSeriesList.push_back(std::make_unique<TabSeriesContainerNode>());
            series = study->FSeriesList.back().get();
            series->FStudy = study;
            series->FFolder = folder;
            series->SetField(0, Text(set, 0x00200011));
            series->SetField(1, Text(set, 0x0020000E));
            series->SetField(5, Text(set, 0x0008103E));
            series->SetField(6, Text(set, 0x00080080));
            series->SetField(7, charset);
            demo.series.push_back(series);
        }
        auto record = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>(&read);
        // Without the tag the value is 0, which in DICOM means unsigned samples.
        record->FPixelRepresentation = QVN_dicom::FindUInt16(set, 0x00280103).value_or(0);
        series->AddImage(TabImageRecord(std::move(record)));
    }
    return demo;
}

// Objects of one series, one per frame, answering their requests at once.
struct Shown {
    // Records for frames after the first. Declared before the objects that were given pointers to
    // them, so they are destroyed after those objects.
    std::vector<std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation>> clones;
    std::vector<std::unique_ptr<TnaAvailableDicomObjectUsual>> objects;
};

// Appends objects until shown holds limit of them, going through images in order and frames within
// each. With a limit of 4, files of 3 and 5 frames give three objects from the first and one from
// the second. The series must outlive shown, because first frames use its own records.
void Load(Shown& shown, TabSeriesContainerNode& series, std::size_t limit)
{
    for (TabImageRecord& image : series.FImages) {
        TsgDICOMFileInfoWithPixelRepresentation* record = image.WithPixelRepresentation();
        if (!record) continue;
        for (std::int32_t frame = 0; frame < record->FFrameCount && shown.objects.size() < limit; ++frame) {
            const TsgDICOMFileInfoWithPixelRepresentation* r = record;
            // Frame 0 uses the record in the tree; each later frame gets its own clone, so objects
            // do not share one record.
            if (frame > 0) {
                shown.clones.push_back(record->Clone());
                r = shown.clones.back().get();
            }
            auto object = std::make_unique<TnaAvailableDicomObjectUsual>(r);
            // The handlers capture this raw pointer. It stays valid when the unique_ptr moves into
            // the list, since the object itself does not move.
            TnaAvailableDicomObjectUsual* o = object.get();
            o->GetShowPort()->GetMultiFrame()->SetFrame(frame);
            // Answers within the call: the bytes are read and copied first, and only then is the
            // port told that the frame is there.
            o->GetShowPort()->OnLoadFrame = [o](const std::string& path, std::uint64_t offset, std::uint64_t length,
                                                TnaPixelsBuffer* destination, TabSeriesContainerNode*) {
                std::vector<std::uint8_t> bytes = platform::ReadFileRange(path, offset, length);
                destination->CopyReply(bytes.data(), bytes.size());
                o->GetShowPort()->OnFrameLoaded();
            };
            // The same order holds for lookup tables: the notification comes after the bytes are
            // in the destination.
            o->OnReadLUT = [](const std::string& path, std::int32_t offset, std::int32_t count,
                              TnaAvailableDicomObjectBasis* image, std::uint8_t* destination, TabSeriesContainerNode*) {
                std::vector<std::uint8_t> bytes = platform::ReadFileRange(path, std::uint64_t(offset), std::uint64_t(count));
                std::copy(bytes.begin(), bytes.end(), destination);
                image->OnLUTDataLoaded();
            };
            // The requests come after both handlers are set, so one that is raised during these
            // calls finds its handler.
            o->RequestLUTData();
            o->GetShowPort()->AllocateBuffer();
            shown.objects.push_back(std::move(object));
        }
        // The inner condition only ends the frames of this image; this ends the walk over the
        // images as well.
        if (shown.objects.size() >= limit) break;
    }
}

// The flag wins, then an offscreen Qt platform, then the display variables. Another Qt platform
// setting is not enough by itself: without DISPLAY or WAYLAND_DISPLAY the answer is still false.
bool DisplayAvailable(bool offscreen)
{
    if (offscreen) return false;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) == "offscreen") return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

// Returns 2 for a usage error and 1 when there is no sample folder, no readable series or no image
// written. With a display the result is that of the event loop.
int main(int argc, char** argv)
{
    fs::path data = fs::path(ORVENIX_TESTDATA) / "files";
    fs::path work = fs::path(ORVENIX_DEMO_WORK);
    fs::path out;
    bool offscreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that comes last without its value fails the bounds test and falls through to
        // the usage message.
        if (a == "--data" && i + 1 < argc) data = argv[++i];
        else if (a == "--work" && i + 1 < argc) work = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--offscreen") offscreen = true;
        else {
            std::fprintf(stderr, "usage: orvenix-demo [--data FOLDER] [--work FOLDER] [--out FOLDER] [--offscreen]\n");
            return 2;
        }
    }
    // Done after the loop, so the default follows a --work given anywhere on the command line.
    if (out.empty()) out = work / "renders";
    const bool gui = DisplayAvailable(offscreen);
    // Must come before the QApplication, which picks its platform when constructed. The last
    // argument replaces a value already set.
    if (!gui) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The precision is needed because a string_view need not end in a null character.
    SetDisplayLogHandler([](std::string_view m) { std::fprintf(stderr, "display: %.*s\n", int(m.size()), m.data()); });
    QApplication app(argc, argv);

    std::error_code ec;
    // With the error code this returns false for a missing folder instead of throwing, so Build's
    // directory walk starts on an existing one.
    if (!fs::is_directory(data, ec)) {
        std::fprintf(stderr, "orvenix-demo: no sample folder %s\n", data.c_str());
        return 1;
    }
    // Declared before the window and the shown objects, so the tree outlives those that point into
    // it.
    Demo demo = Build(data, work);
    std::printf("Demo file set: %s (%zu series)\n", work.c_str(), demo.series.size());
    if (demo.series.empty()) return 1;

    platform::PlatformPanel window(nullptr);
    window.SetColor(0x202020);
    if (!gui) {
        // Render the first image of each series into files.
        fs::create_directories(out);
        TabCanvasManagerUsual manager(&window, 1, 1);
        manager.SetWidth(800);
        manager.SetHeight(800);
        manager.SetGrid(1, 1, 1);
        int written = 0;
        for (std::size_t s = 0; s < demo.series.size(); ++s) {
            // Made anew on each pass, so the objects of one series are released before the next is
            // loaded.
            Shown shown;
            Load(shown, *demo.series[s], 1);
            if (shown.objects.empty()) continue;
            TiaShowPortBasis* port = shown.objects[0]->GetShowPort();
            // The port needs its canvas before it draws, and the drawing comes before the save.
            port->AttachCanvas(manager.GetCanvas(0));
            port->Draw();
            char name[64];
            // Numbered by place in the series list, not by files written: if the second series
            // fails, the names go from series_001.bmp to series_003.bmp.
            std::snprintf(name, sizeof name, "series_%03zu.bmp", s + 1);
            const fs::path file = out / name;
            const std::string error = port->SaveToFile(file.string());
            if (error.empty()) {
                std::printf("%s  <- %s\n", file.c_str(), std::string(shown.objects[0]->GetFileInfo()->FFileName.View()).c_str());
                ++written;
            } else {
                std::fprintf(stderr, "series %zu: %s\n", s + 1, error.c_str());
            }
        }
        std::printf("No display: rendered the first image of %d series into %s\n", written, out.c_str());
        // One written image is enough for success; failures of single series are only printed.
        return written > 0 ? 0 : 1;
    }

    // One viewport on the first series.
    TabSeriesContainerNode& series = *demo.series.front();
    // Declared before the manager, so the objects are still alive while the manager and its
    // callbacks are torn down.
    Shown shown;
    Load(shown, series, 4);
    window.SetBounds(0, 0, 1200, 900);
    TabCanvasManagerUsual manager(&window, 30, 1);
    const int n = int(shown.objects.size());
    // One image gives 1 x 1, two give one row of two, three or four give 2 x 2. With none the grid
    // is 1 x 1 and the loops over n do nothing.
    const int columns = n > 1 ? 2 : 1, rows = n > 2 ? 2 : 1;
    manager.SetGrid(rows, columns, n);
    manager.SetWidth(1200);
    manager.SetHeight(900);
    manager.SetVisible(true);
    const TabStudyContainerNode* study = series.FStudy;
    manager.SetFontCharset(series.GetField(7));
    manager.SetTitle(study && study->FPatient ? study->FPatient->GetField(1) : "", study ? study->GetField(5) : "",
                     "#" + series.GetField(0));
    manager.SetActive(true);
    manager.SetActiveCanvas(0);
    manager.FillInfoPanel(&series);
    // Canvas i shows object i. An index outside 0 to n - 1, such as an unused cell of the grid,
    // gives null, and the callbacks below test for it.
    auto port = [&](int canvas) -> TiaShowPortBasis* {
        return canvas >= 0 && canvas < n ? shown.objects[std::size_t(canvas)]->GetShowPort() : nullptr;
    };
    for (int i = 0; i < n; ++i) port(i)->AttachCanvas(manager.GetCanvas(i));
    manager.OnCanvasClick = [&](int i) { manager.SetActiveCanvas(i); };
    manager.OnPan = [&](int dx, int dy) {
        if (TiaShowPortBasis* p = port(manager.GetActiveCanvas())) {
            // The drag is passed with its sign turned: dx 5 and dy -3 become -5 and 3.
            p->GetDicomProcessing()->Pan(-dx, -dy);
            p->Draw();
        }
    };
    manager.OnZoomDrag = [&](float d) {
        if (TiaShowPortBasis* p = port(manager.GetActiveCanvas())) {
            // The fit mode changes first, so the zoom read on the next line is the one that holds
            // after the change.
            p->SetFitMode(0);
            p->GetDicomProcessing()->SetZoom(p->GetDicomProcessing()->GetZoom() - d);
            p->Draw();
        }
    };
    // The vertical distance comes first here, unlike in OnPan. Horizontal movement changes the
    // window and vertical movement the level, four units per step. The window stays at 1 or more:
    // 10 with dx -5 would be -10 and becomes 1. A port without a window/level object ignores the
    // drag.
    manager.OnWindowLevelDrag = [&](int dy, int dx) {
        TiaShowPortBasis* p = port(manager.GetActiveCanvas());
        if (!p || !p->GetWindowLevel()) return;
        TnaWindowLevel* wl = p->GetWindowLevel();
        wl->SetWindow(std::max(1, wl->GetWindow() + dx * 4));
        wl->SetLevel(wl->GetLevel() + dy * 4);
        p->Draw();
    };
    manager.OnStackStep = [&](int steps) {
        if (TiaShowPortBasis* p = port(manager.GetActiveCanvas())) {
            // Steps through the frames of the active canvas's own object; the canvas does not
            // switch to another file's object.
            p->GetMultiFrame()->SetFrame(p->GetMultiFrame()->GetFrame() + steps);
            p->Draw();
        }
    };
    // Ends the event loop, so main returns and its locals are released in the normal order.
    manager.OnClose = [&](int) { app.quit(); };
    platform::PlatformPopupMenu menu;
    const std::pair<const char*, int> tools[] = {{"Pan", 1}, {"Window/level", 7}, {"Zoom", 8}, {"Stack", 10}};
    // The mode is captured by value because the loop variable is gone by the time an entry is
    // chosen.
    for (auto [label, mode] : tools) menu.AddItem(label, [&manager, mode] { manager.SetToolMode(mode); });
    manager.SetPopupMenu(&menu);
    // The same mode as the menu's Pan entry, so the left button pans before a tool has been
    // chosen.
    manager.SetToolMode(1);
    window.ShowAsWindow("orvenix demo");
    // The first drawing waits for the event loop, which starts after the window is shown.
    // Capturing locals by reference holds because they live until exec returns.
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < n; ++i) port(i)->Draw();
    });
    std::printf("Showing series %s of %s (%d images); right-click for tools, close button to quit\n",
                series.GetField(0).c_str(), series.FFolder.c_str(), n);
    return app.exec();
}
