/*
 * Keeps the patient tree as one flat run of rows in depth-first order, with FParent and FBranchEnd
 * beside it by index, so that a branch is a plain range of indices. Fill builds the rows, reusing
 * spares, and wires their callbacks to RowTicked and RowOpenClosed. These change ticked and
 * in-view flags along the branch and end in BranchesChanged, which lays the rows out at once or
 * leaves it to the end of the running batch. LayoutRows then gives screen lines to the in-view
 * rows from the scroll position on. Lookups by node work only after Fill has sorted FIndexOfNode.
 */
#include "ui/patientlist/TabProxyContainerContains.h"

#include <algorithm>

#include "platform/gui/PlatformScreens.h"
#include "records/patients/TabPatientList.h"

namespace {

// Without a valid primary monitor the width is 0, which FontAndRowHeight answers with its default
// sizes.
std::int32_t PrimaryScreenWidth()
{
    const auto monitors = platform::PlatformScreens::Monitors();
    const std::int32_t primary = platform::PlatformScreens::PrimaryIndex();
    if (primary >= 0 && std::size_t(primary) < monitors.size()) return monitors[std::size_t(primary)].Width;
    return 0;
}

// The row's level stands in for its type, so these casts hold only while levels 1, 2 and 3 match
// the patient, study and series classes. Any other level gives null, which is how RowTicked picks
// its case.
TiaProxyPanelNodePatient* AsPatient(TiaProxyPanelNodeBasisContains* row)
{
    return row->GetLevel() == 1 ? static_cast<TiaProxyPanelNodePatient*>(row) : nullptr;
}
TiaProxyPanelNodeStudy* AsStudy(TiaProxyPanelNodeBasisContains* row)
{
    return row->GetLevel() == 2 ? static_cast<TiaProxyPanelNodeStudy*>(row) : nullptr;
}
TiaProxyPanelNodeSeries* AsSeries(TiaProxyPanelNodeBasisContains* row)
{
    return row->GetLevel() == 3 ? static_cast<TiaProxyPanelNodeSeries*>(row) : nullptr;
}

}  // namespace

// Only exact widths match and nothing is rounded: 1024 gives font 10 and height 20, while 1100,
// 1280 and 0 all fall to 14 and 28.
void TabProxyPanelsContainerBasis::FontAndRowHeight(std::int32_t screenWidth, std::int32_t& fontSize,
                                                   std::int32_t& rowHeight)
{
    switch (screenWidth) {
    case 800: fontSize = 8; rowHeight = 18; break;
    case 1024: fontSize = 10; rowHeight = 20; break;
    case 1152: fontSize = 12; rowHeight = 24; break;
    default: fontSize = 14; rowHeight = 28; break;
    }
}

TabProxyPanelsContainerBasis::TabProxyPanelsContainerBasis(platform::PlatformControl* host, std::int32_t lastLine)
    : FLabelSetup(std::make_unique<TabLabelIni>(host)), FHost(host), FLastLine(lastLine)
{
    FLabelSetup->Left = 0;
    std::int32_t fontSize = 14;
    FontAndRowHeight(PrimaryScreenWidth(), fontSize, FRowHeight);
    FLabelSetup->Font.Name = "Arial";
    FLabelSetup->Font.Size = fontSize;
    FLabelSetup->Font.Bold = false;
    FLabelSetup->Font.Colour = 0xFFFFFF;
    // A host that is not a panel gives null here and keeps its border.
    if (auto* panel = dynamic_cast<platform::PlatformPanel*>(host))
        panel->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
}

// Rows were built with a raw pointer to the label setup, so they go while it still exists.
TabProxyPanelsContainerBasis::~TabProxyPanelsContainerBasis() { FRows.clear(); }

// Here n counts in-view rows to skip and is not an index into FRows. It is not clamped: a value at
// or beyond CountInView() leaves no row on screen, and a negative one acts like 0. OnLayoutChanged
// is not raised.
void TabProxyPanelsContainerBasis::SetFirstShown(std::int32_t n)
{
    FFirstShown = n;
    LayoutRows();
}

std::int32_t TabProxyPanelsContainerBasis::CountInView() const
{
    std::int32_t count = 0;
    for (const auto& row : FRows)
        if (row->IsInView()) ++count;
    return count;
}

// Patient rows keep their in-view flag because they are the roots of the tree; studies and series
// lose theirs, so a recycled one stays out of view until its branch is opened.
void TzvProxyContainerContainsStorePanels::StoreAll(std::vector<Row>& rows)
{
    for (Row& row : rows) {
        row->SetOpened(false);
        row->HideRow();
        if (row->GetLevel() != 1) row->SetInView(false);
        // Ownership is given up here so that the same object can be wrapped again as its concrete
        // type; the nulls left in `rows` are dropped by the clear below.
        TiaProxyPanelNodeBasisContains* raw = row.release();
        switch (raw->GetLevel()) {
        case 1: FPatients.emplace_back(static_cast<TiaProxyPanelNodePatient*>(raw)); break;
        case 2: FStudies.emplace_back(static_cast<TiaProxyPanelNodeStudy*>(raw)); break;
        default: FSeries.emplace_back(static_cast<TiaProxyPanelNodeSeries*>(raw)); break;
        }
    }
    rows.clear();
}

namespace {
// Takes from the back, so nothing has to shift. Null means that no spare of this level is left,
// and Fill then builds a new row.
template <class T>
std::unique_ptr<T> TakeLast(std::vector<std::unique_ptr<T>>& list)
{
    if (list.empty()) return nullptr;
    std::unique_ptr<T> row = std::move(list.back());
    list.pop_back();
    return row;
}
}  // namespace

std::unique_ptr<TiaProxyPanelNodePatient> TzvProxyContainerContainsStorePanels::TakePatient() { return TakeLast(FPatients); }
std::unique_ptr<TiaProxyPanelNodeStudy> TzvProxyContainerContainsStorePanels::TakeStudy() { return TakeLast(FStudies); }
std::unique_ptr<TiaProxyPanelNodeSeries> TzvProxyContainerContainsStorePanels::TakeSeries() { return TakeLast(FSeries); }

TabProxyContainerContains::TabProxyContainerContains(platform::PlatformControl* host, bool seriesDoubleHeight,
                                                     std::int32_t lastLine)
    : TabProxyPanelsContainerBasis(host, lastLine), FSeriesDoubleHeight(seriesDoubleHeight)
{
}

// Spares and rows both go before the base class is destroyed, because both were built with its
// label setup and their callbacks point to this object.
TabProxyContainerContains::~TabProxyContainerContains()
{
    FSpares = TzvProxyContainerContainsStorePanels();
    FRows.clear();
}

// Needed once in a row's life: a recycled row returns to the same container with its callbacks
// intact. Series rows have nothing below them and so get no open/close handler.
void TabProxyContainerContains::Connect(TiaProxyPanelNodeBasisContains& row, bool openClose)
{
    row.OnTick = [this](bool ticked, TiaProxyPanelNodeBasisContains* r) { RowTicked(ticked, r); };
    if (openClose) row.OnOpenClose = [this](bool opened, TiaProxyPanelNodeBasisContains* r) { RowOpenClosed(opened, r); };
}

class TabProxyContainerContains::LayoutBatch {
public:
    explicit LayoutBatch(TabProxyContainerContains& owner) : FOwner(owner) { ++FOwner.FBatchDepth; }
    ~LayoutBatch() { FOwner.EndBatch(); }
    LayoutBatch(const LayoutBatch&) = delete;
    LayoutBatch& operator=(const LayoutBatch&) = delete;

private:
    TabProxyContainerContains& FOwner;
};

// FRows must be pushed last, since its size is the new row's index in the lines before. The branch
// end starts at index + 1, an empty branch, and Fill widens it once the children are in.
void TabProxyContainerContains::Append(std::unique_ptr<TiaProxyPanelNodeBasisContains> row, const void* node,
                                       std::size_t parent)
{
    FIndexOfNode.emplace_back(node, FRows.size());
    FParent.push_back(parent);
    FBranchEnd.push_back(FRows.size() + 1);
    FRows.push_back(std::move(row));
}

// For a patient with one study of two series, followed by a patient without studies, the rows are
// 0 to 4, FParent is none, 0, 1, 1, none and FBranchEnd is 4, 4, 3, 4, 5. A null list leaves the
// container empty. The rows point to the list's nodes, so the nodes must live until the next Fill.
void TabProxyContainerContains::Fill(TabPatientList* list)
{
    FPatientList = list;
    FSpares.StoreAll(FRows);
    FParent.clear();
    FBranchEnd.clear();
    FIndexOfNode.clear();
    const std::int32_t width = FHost->Width();
    if (list != nullptr) {
        for (const auto& patient : list->FPatients) {
            auto prow = FSpares.TakePatient();
            if (!prow) {
                prow = std::make_unique<TiaProxyPanelNodePatient>(FHost, FRowHeight, width, FLabelSetup.get());
                Connect(*prow, true);
            }
            prow->SetPatient(patient.get());
            // Read before Append, while the size is still the index this row is about to get; the
            // studies below use it as their parent.
            const std::size_t pindex = FRows.size();
            Append(std::move(prow), patient.get(), kNoRow);
            for (const auto& study : patient->FStudies) {
                auto srow = FSpares.TakeStudy();
                if (!srow) {
                    srow = std::make_unique<TiaProxyPanelNodeStudy>(FHost, FRowHeight, width, FLabelSetup.get());
                    Connect(*srow, true);
                }
                srow->SetStudy(study.get());
                const std::size_t sindex = FRows.size();
                Append(std::move(srow), study.get(), pindex);
                for (const auto& series : study->FSeriesList) {
                    // A series without images gets no row. If that empties a study, the study row
                    // stays and its branch end is just past itself.
                    if (series->GetImageCount() == 0) continue;
                    auto rrow = FSpares.TakeSeries();
                    if (!rrow) {
                        rrow = std::make_unique<TiaProxyPanelNodeSeries>(FHost, FRowHeight, width, FLabelSetup.get());
                        Connect(*rrow, false);
                    }
                    rrow->SetSeries(series.get());
                    Append(std::move(rrow), series.get(), sindex);
                }
                FBranchEnd[sindex] = FRows.size();
            }
            FBranchEnd[pindex] = FRows.size();
        }
    }
    // IndexOfNode searches by halves, so the pairs must be in node order before the first lookup.
    std::sort(FIndexOfNode.begin(), FIndexOfNode.end());
    // Recycled rows are sized again too, so a changed host width reaches them. With double height
    // on and a row height of 28, series rows get 56.
    for (auto& row : FRows) {
        const bool tall = FSeriesDoubleHeight && row->GetLevel() == 3;
        row->SetSize(2 * width, tall ? 2 * FRowHeight : FRowHeight);
    }
    LayoutRows();
}

// Returns the index of the first row to show, or -1 when too few are in view, and takes every row
// it passes off the screen. With FFirstShown at 2 and rows 0, 1 and 4 in view, the count exceeds 2
// at row 4.
std::int32_t TabProxyContainerContains::FindFirst()
{
    std::int32_t count = 0;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i]->IsInView()) {
            ++count;
            if (count > FFirstShown) return std::int32_t(i);
        }
        FRows[i]->SetPosition(-1);
    }
    return -1;
}

void TabProxyContainerContains::LayoutRows()
{
    const std::int32_t first = FindFirst();
    // Nothing more to do: FindFirst has already taken all rows off the screen.
    if (first < 0) return;
    std::int32_t line = 0;
    std::size_t i = std::size_t(first);
    for (; i < FRows.size(); ++i) {
        auto& row = *FRows[i];
        if (!row.IsInView()) {
            row.SetPosition(-1);
            continue;
        }
        row.SetPosition(line);
        ++line;
        // Lines run from 0 to FLastLine inclusive, so an FLastLine of 20 places up to 21 rows.
        if (line > FLastLine) {
            // The break skips the loop's own increment; without this step the loop below would
            // remove the row just placed.
            ++i;
            break;
        }
    }
    // These rows may still hold a line from an earlier layout.
    for (; i < FRows.size(); ++i) FRows[i]->SetPosition(-1);
    AlignColumns();
}

// Two passes, because a level's widths are known only when all its shown rows have been measured.
// Rows off the screen do not count, so the columns can change with scrolling.
void TabProxyContainerContains::AlignColumns()
{
    TabColumnWidths widths[3] = {};
    for (const auto& row : FRows)
        if (row->GetPosition() >= 0) row->MeasureColumns(widths[row->GetLevel() - 1]);
    for (const auto& row : FRows)
        if (row->GetPosition() >= 0) row->ArrangeColumns(widths[row->GetLevel() - 1]);
}

void TabProxyContainerContains::BranchesChanged()
{
    if (FBatchDepth > 0) {
        FLayoutPending = true;
        return;
    }
    LayoutRows();
    if (OnLayoutChanged) OnLayoutChanged();
}

// The depth must be back at 0 before BranchesChanged runs, or it would only mark the layout as
// pending again. In TickAll the depth goes from 1 to 2 for each row handler and back, and only the
// last step to 0 lays out.
void TabProxyContainerContains::EndBatch()
{
    if (--FBatchDepth > 0 || !FLayoutPending) return;
    FLayoutPending = false;
    BranchesChanged();
}

// Pairing the node with index 0 makes the search land on the node's first entry. An unknown node,
// an index beyond the current rows or a row of another level gives kNoRow.
std::size_t TabProxyContainerContains::IndexOfNode(const void* node, std::int32_t level) const
{
    const auto found = std::lower_bound(FIndexOfNode.begin(), FIndexOfNode.end(), std::make_pair(node, std::size_t(0)));
    if (found == FIndexOfNode.end() || found->first != node || found->second >= FRows.size()) return kNoRow;
    return FRows[found->second]->GetLevel() == level ? found->second : kNoRow;
}

// Goes from the row to its node and back to an index, then checks that this very row stands there;
// a spare row therefore gives kNoRow.
std::size_t TabProxyContainerContains::IndexOf(const TiaProxyPanelNodeBasisContains* row) const
{
    const void* node = nullptr;
    switch (row->GetLevel()) {
    case 1: node = static_cast<const TiaProxyPanelNodePatient*>(row)->GetNode(); break;
    case 2: node = static_cast<const TiaProxyPanelNodeStudy*>(row)->GetNode(); break;
    default: node = static_cast<const TiaProxyPanelNodeSeries*>(row)->GetNode(); break;
    }
    const std::size_t index = IndexOfNode(node, row->GetLevel());
    return index != kNoRow && FRows[index].get() == row ? index : kNoRow;
}

// Looks at all series below a patient or a study, at whatever depth; ticked study rows do not
// count.
bool TabProxyContainerContains::AnySeriesTickedBelow(std::size_t index) const
{
    for (std::size_t i = index + 1; i < BranchEnd(index) && i < FRows.size(); ++i)
        if (FRows[i]->GetLevel() == 3 && FRows[i]->IsTicked()) return true;
    return false;
}

// Stepping by BranchEnd jumps from study to study over the series between them. Opening a patient
// opens all its studies as well, and closing it closes them.
void TabProxyContainerContains::ShowStudies(std::size_t patient, bool opened)
{
    for (std::size_t i = patient + 1; i < BranchEnd(patient) && i < FRows.size(); i = BranchEnd(i)) {
        auto& study = *FRows[i];
        study.SetInView(opened);
        study.SetOpened(opened);
        ShowSeries(i, opened);
    }
}

void TabProxyContainerContains::ShowSeries(std::size_t study, bool opened)
{
    for (std::size_t i = study + 1; i < BranchEnd(study) && i < FRows.size(); ++i) FRows[i]->SetInView(opened);
}

void TabProxyContainerContains::RowOpenClosed(bool opened, TiaProxyPanelNodeBasisContains* row)
{
    const std::size_t index = IndexOf(row);
    if (index != kNoRow) {
        if (row->GetLevel() == 1) ShowStudies(index, opened);
        else if (row->GetLevel() == 2) ShowSeries(index, opened);
    }
    BranchesChanged();
}

// A node without a row changes nothing, but the layout is still requested.
void TabProxyContainerContains::OpenPatient(TabPatientContainerNode* patient, bool v)
{
    if (const std::size_t index = IndexOfNode(patient, 1); index != kNoRow) ShowStudies(index, v);
    BranchesChanged();
}

void TabProxyContainerContains::OpenStudy(TabStudyContainerNode* study, bool v)
{
    if (const std::size_t index = IndexOfNode(study, 2); index != kNoRow) ShowSeries(index, v);
    BranchesChanged();
}

void TabProxyContainerContains::RowTicked(bool ticked, TiaProxyPanelNodeBasisContains* row)
{
    const std::size_t index = IndexOf(row);
    if (index == kNoRow) return;
    // A tick cascades through the branch below the row (and an untick up to
    // the rows above it); the rows are laid out once when it has settled.
    // The handler may untick or tick other rows meanwhile, so each bound is
    // read again on every step.
    LayoutBatch batch(*this);
    if (auto* patient = AsPatient(row)) {
        // Only the study rows are set here; the tick handler of each study carries it on to the
        // series.
        for (std::size_t i = index + 1; i < BranchEnd(index) && i < FRows.size(); i = BranchEnd(i))
            FRows[i]->SetTicked(ticked);
        // Ticking opens a closed patient, while unticking never closes it. The flag is set here
        // because OpenPatient changes only the rows below.
        if (ticked && !patient->IsOpened()) {
            patient->SetOpened(true);
            OpenPatient(patient->GetNode(), true);
        }
    } else if (auto* study = AsStudy(row)) {
        // Counted before this study's series are unticked.
        const std::size_t patientIndex = FParent[index];
        if (!ticked && patientIndex != kNoRow && !AnySeriesTickedBelow(patientIndex))
            FRows[patientIndex]->SetTicked(false);
        for (std::size_t i = index + 1; i < BranchEnd(index) && i < FRows.size(); ++i) FRows[i]->SetTicked(ticked);
        if (ticked && !study->IsOpened()) {
            study->SetOpened(true);
            OpenStudy(study->GetNode(), true);
        }
    } else if (auto* series = AsSeries(row)) {
        const std::size_t studyIndex = FParent[index];
        // A study loses its tick when no series below it is ticked any more, and its own handler
        // then makes the same test for the patient.
        if (!ticked && studyIndex != kNoRow && !AnySeriesTickedBelow(studyIndex)) FRows[studyIndex]->SetTicked(false);
        // This runs inside the batch, so a handler may still see the row positions from before the
        // new layout.
        if (OnSeriesTicked) OnSeriesTicked(series->GetNode(), ticked);
    }
}

// Only sets the tick; the cascade and the layout follow from the row's tick handler. A node
// without a row is ignored.
void TabProxyContainerContains::TickPatient(TabPatientContainerNode* patient, bool v)
{
    if (const std::size_t index = IndexOfNode(patient, 1); index != kNoRow) FRows[index]->SetTicked(v);
}

void TabProxyContainerContains::TickStudy(TabStudyContainerNode* study, bool v)
{
    if (const std::size_t index = IndexOfNode(study, 2); index != kNoRow) FRows[index]->SetTicked(v);
}

void TabProxyContainerContains::TickSeries(TabSeriesContainerNode* series, bool v)
{
    if (const std::size_t index = IndexOfNode(series, 3); index != kNoRow) FRows[index]->SetTicked(v);
}

void TabProxyContainerContains::TickAll()
{
    LayoutBatch batch(*this);
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i]->GetLevel() == 1) FRows[i]->SetTicked(true);
}

// Visits every level, unlike TickAll: ticking a series does not tick the rows above it, so a
// ticked series can sit below an unticked patient.
void TabProxyContainerContains::UntickAll()
{
    LayoutBatch batch(*this);
    for (std::size_t i = 0; i < FRows.size(); ++i) FRows[i]->SetTicked(false);
}

// Closing a patient also closes its studies, so the loop then skips them: a patient with five open
// studies takes one RowOpenClosed call.
void TabProxyContainerContains::CollapseAll()
{
    LayoutBatch batch(*this);
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (!FRows[i]->IsOpened()) continue;
        FRows[i]->SetOpened(false);
        RowOpenClosed(false, FRows[i].get());
    }
}

// Appends without clearing and returns true even when nothing is ticked, so the result does not
// tell whether a folder was added.
bool TabProxyContainerContains::GetTickedFolders(std::vector<std::string>& folders) const
{
    for (const auto& row : FRows)
        if (auto* s = AsSeries(row.get()); s && s->IsTicked() && s->GetNode()) folders.push_back(s->GetNode()->FFolder);
    return true;
}

// Appends too, but returns whether this call added a series.
bool TabProxyContainerContains::GetTickedSeries(std::vector<TabSeriesContainerNode*>& series) const
{
    bool any = false;
    for (const auto& row : FRows)
        if (auto* s = AsSeries(row.get()); s && s->IsTicked() && s->GetNode()) {
            series.push_back(s->GetNode());
            any = true;
        }
    return any;
}

// The first ticked series in row order decides and later ones are not compared; the text is empty
// if none is ticked.
std::string TabProxyContainerContains::GetTickedModality() const
{
    for (const auto& row : FRows)
        if (auto* s = AsSeries(row.get()); s && s->IsTicked() && s->GetNode()) return s->GetNode()->GetField(4);
    return std::string();
}

// Counts series rows only, including those in closed branches.
std::int32_t TabProxyContainerContains::GetTickedCount() const
{
    std::int32_t count = 0;
    for (const auto& row : FRows)
        if (AsSeries(row.get()) && row->IsTicked()) ++count;
    return count;
}
