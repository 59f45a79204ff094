// The patient list's rows for 2,000 patients x 3 studies x 4 series
// (offscreen platform): the first fill, a refill, 100 scroll steps of one
// row and ticking every series, against a QTreeView over a
// QStandardItemModel holding the same tree, in the same run. Target: each
// within three times the tree view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"
#include "records/patients/TabPatientList.h"
#include "ui/patientlist/TabContainsFrame.h"

// GCC 12 reports a false overlap in std::string's copy once the tree's text
// setters are inlined into MakeList (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace {

// MakeList and FillModel both loop over these counts, so a change here keeps the two trees the
// same size: 2,000 patients, 6,000 studies and 24,000 series.
constexpr int kPatients = 2000;
constexpr int kStudies = 3;
constexpr int kSeries = 4;

// Creates the application on the first call and returns the same one afterwards. Each benchmark
// calls it before building a widget, since Qt widgets need a QApplication to exist.
QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static rather than locals.
    static int argc = 1;
    static char name[] = "patient_rows_bench";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroyed among the static objects it
    // would outlive Qt's own.
    static QApplication* app = [] {
        // Must run before the constructor, which picks the platform. The final 0 leaves a value
        // already in the environment as it is.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::string Text(const char* head, int a, int b = -1, int c = -1)
{
    std::string s(head);
    s += std::to_string(a);
    for (int part : {b, c}) {
        if (part < 0) continue;
        s += '.';
        s += std::to_string(part);
    }
    return s;
}

// Builds from the leaves up: each node is filled, then moved into its parent, and its local
// pointer must not be used after that. The caller owns the whole tree.
std::unique_ptr<TabPatientList> MakeList()
{
    auto list = std::make_unique<TabPatientList>();
    for (int p = 0; p < kPatients; ++p) {
        auto patient = std::make_unique<TabPatientContainerNode>();
        patient->SetField(0, Text("ID", p));
        patient->SetField(1, Text("PATIENT^", p));
        patient->SetField(2, "02/03/1970");
        patient->SetField(3, std::string(1, p % 2 ? 'M' : 'F'));
        for (int s = 0; s < kStudies; ++s) {
            auto study = std::make_unique<TabStudyContainerNode>();
            study->SetField(1, Text("1.2.", p, s));
            study->SetField(4, "CT");
            study->SetField(5, "CHEST");
            for (int r = 0; r < kSeries; ++r) {
                auto node = std::make_unique<TabSeriesContainerNode>(r + 10);
                node->SetField(0, std::to_string(r + 1));
                node->SetField(4, std::string(r % 2 ? "MR" : "CT"));
                study->AddSeries(std::move(node));
            }
            patient->AddStudy(std::move(study));
        }
        list->FPatients.push_back(std::move(patient));
    }
    return list;
}

// The same tree as items: name and ID per patient, UID and modality per
// study, number and modality per series; every item checkable.
void FillModel(QStandardItemModel& model)
{
    // Clearing makes the function usable for a refill, as the rows below are appended. It also
    // drops the columns, so their count is set again.
    model.clear();
    model.setColumnCount(2);
    QStandardItem* root = model.invisibleRootItem();
    for (int p = 0; p < kPatients; ++p) {
        auto* patient = new QStandardItem(QString::fromStdString(Text("PATIENT ", p)));
        patient->setCheckable(true);
        for (int s = 0; s < kStudies; ++s) {
            auto* study = new QStandardItem(QString::fromStdString(Text("1.2.", p, s)));
            study->setCheckable(true);
            for (int r = 0; r < kSeries; ++r) {
                auto* series = new QStandardItem(QString::number(r + 1));
                series->setCheckable(true);
                // appendRow hands the items to their parent, which deletes them later; that is why
                // plain new is enough here.
                study->appendRow({series, new QStandardItem(r % 2 ? "MR" : "CT")});
            }
            patient->appendRow({study, new QStandardItem("CT")});
        }
        // The patient joins the model only once its studies and series are in place, so an
        // attached view is told of one inserted row per patient rather than of each item below it.
        root->appendRow({patient, new QStandardItem(QString::fromStdString(Text("ID", p)))});
    }
}

struct OurList {
    OurList() : window(nullptr)
    {
        // The same 700 x 900 as the tree view in PeerList, so that both sides have a like area to
        // show.
        window.SetBounds(0, 0, 700, 900);
        window.ShowAsWindow("Patients");
        frame = std::make_unique<TabContainsFrame>(&window);
        frame->SetBounds(0, 0, 700, 900);
    }
    // Declared before the frame, which is built on its address: members are destroyed in reverse
    // order, so the frame goes first.
    platform::PlatformPanel window;
    std::unique_ptr<TabContainsFrame> frame;
};

struct PeerList {
    PeerList()
    {
        view.resize(700, 900);
        view.show();
    }
    QTreeView view;
    // Held here because setModel does not take ownership of the model.
    std::unique_ptr<QStandardItemModel> model;
};

void BM_RowsFirstFill(benchmark::State& state)
{
    App();
    auto list = MakeList();
    for (auto _ : state) {
        // The window is built, shown and destroyed within the timed loop, so its cost counts too;
        // only MakeList is left out.
        OurList ours;
        ours.frame->FillContainer(list.get());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RowsFirstFill)->Unit(benchmark::kMillisecond);

void BM_TreeViewFirstFill(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        PeerList peer;
        peer.model = std::make_unique<QStandardItemModel>();
        // The model is filled before the view gets it, so the view meets a complete tree instead
        // of following each insertion. Building the items is part of the time.
        FillModel(*peer.model);
        peer.view.setModel(peer.model.get());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TreeViewFirstFill)->Unit(benchmark::kMillisecond);

void BM_RowsRefill(benchmark::State& state)
{
    App();
    auto list = MakeList();
    OurList ours;
    ours.frame->FillContainer(list.get());
    // Handles the events left by the first fill, so that they are not charged to the first timed
    // refill.
    QApplication::processEvents();
    for (auto _ : state) {
        ours.frame->FillContainer(list.get());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RowsRefill)->Unit(benchmark::kMillisecond);

void BM_TreeViewRefill(benchmark::State& state)
{
    App();
    PeerList peer;
    peer.model = std::make_unique<QStandardItemModel>();
    FillModel(*peer.model);
    peer.view.setModel(peer.model.get());
    QApplication::processEvents();
    for (auto _ : state) {
        // The model stays attached, so the view has to follow the clearing and every patient row
        // inserted again.
        FillModel(*peer.model);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TreeViewRefill)->Unit(benchmark::kMillisecond);

void BM_RowsScroll100(benchmark::State& state)
{
    App();
    auto list = MakeList();
    OurList ours;
    ours.frame->FillContainer(list.get());
    QApplication::processEvents();
    // Moved as the user moves it: the bar's value changes and the list follows.
    auto* bar = qobject_cast<QScrollBar*>(ours.frame->GetScrollBar()->Native());
    // A scroll bar limits its value to its maximum: with a maximum of 60, steps 61 to 100 would
    // move nothing and the time would look too good.
    if (!bar || bar->maximum() < 100) {
        state.SkipWithError("the list's scroll bar is missing or short");
        return;
    }
    for (auto _ : state) {
        for (int step = 1; step <= 100; ++step) {
            bar->setValue(step);
            // Events are handled after every step; otherwise Qt could merge the repaints of
            // several steps into one.
            QApplication::processEvents();
        }
        // Back to the top, so that step 1 of the next iteration is again a move of one. This jump
        // is timed on both sides.
        bar->setValue(0);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RowsScroll100)->Unit(benchmark::kMillisecond);

void BM_TreeViewScroll100(benchmark::State& state)
{
    App();
    PeerList peer;
    peer.model = std::make_unique<QStandardItemModel>();
    FillModel(*peer.model);
    peer.view.setModel(peer.model.get());
    // Makes one unit of the scroll bar one row; scrolling per pixel would make the 100 steps far
    // shorter.
    peer.view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QApplication::processEvents();
    QScrollBar* bar = peer.view.verticalScrollBar();
    for (auto _ : state) {
        for (int step = 1; step <= 100; ++step) {
            bar->setValue(step);
            QApplication::processEvents();
        }
        bar->setValue(0);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TreeViewScroll100)->Unit(benchmark::kMillisecond);

void BM_RowsTickAll(benchmark::State& state)
{
    App();
    auto list = MakeList();
    OurList ours;
    ours.frame->FillContainer(list.get());
    QApplication::processEvents();
    for (auto _ : state) {
        ours.frame->SelectedAll();
        QApplication::processEvents();
        // The ticks are undone with the clock stopped, so that the next pass has them to set
        // again. Events are handled before the clock resumes to keep that work out of the timing.
        state.PauseTiming();
        ours.frame->UnSelectedContainerContains();
        ours.frame->Collapse();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RowsTickAll)->Unit(benchmark::kMillisecond);

// Every series ticked, then every study and patient (as a cascade would).
void BM_TreeViewTickAll(benchmark::State& state)
{
    App();
    PeerList peer;
    peer.model = std::make_unique<QStandardItemModel>();
    FillModel(*peer.model);
    peer.view.setModel(peer.model.get());
    QApplication::processEvents();
    // Sets 32,000 items a call, children before their parent. child() with one argument returns
    // column 0, where FillModel put the checkable items.
    auto tick = [&](Qt::CheckState value) {
        QStandardItem* root = peer.model->invisibleRootItem();
        for (int p = 0; p < root->rowCount(); ++p) {
            QStandardItem* patient = root->child(p);
            for (int s = 0; s < patient->rowCount(); ++s) {
                QStandardItem* study = patient->child(s);
                for (int r = 0; r < study->rowCount(); ++r) study->child(r)->setCheckState(value);
                study->setCheckState(value);
            }
            patient->setCheckState(value);
        }
    };
    for (auto _ : state) {
        tick(Qt::Checked);
        QApplication::processEvents();
        state.PauseTiming();
        // Needed for each pass to do real work: setting an item to the check state it already has
        // changes nothing and sends no signal to the view.
        tick(Qt::Unchecked);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeViewTickAll)->Unit(benchmark::kMillisecond);

}  // namespace

// The generated main creates no QApplication, which is why the benchmarks call App() themselves.
BENCHMARK_MAIN();
