#include "ui/patientlist/TabProxyContainerContains.h"

#include "platform/gui/PlatformScreens.h"
#include "records/patients/TabPatientList.h"

namespace {

std::int32_t PrimaryScreenWidth()
{
    const auto monitors = platform::PlatformScreens::Monitors();
    const std::int32_t primary = platform::PlatformScreens::PrimaryIndex();
    if (primary >= 0 && std::size_t(primary) < monitors.size()) return monitors[std::size_t(primary)].Width;
    return 0;
}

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
    if (auto* panel = dynamic_cast<platform::PlatformPanel*>(host))
        panel->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
}

TabProxyPanelsContainerBasis::~TabProxyPanelsContainerBasis() { FRows.clear(); }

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

void TzvProxyContainerContainsStorePanels::StoreAll(std::vector<Row>& rows)
{
    for (Row& row : rows) {
        row->SetOpened(false);
        row->HideRow();
        if (row->GetLevel() != 1) row->SetInView(false);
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

TabProxyContainerContains::~TabProxyContainerContains()
{
    FSpares = TzvProxyContainerContainsStorePanels();
    FRows.clear();
}

void TabProxyContainerContains::Connect(TiaProxyPanelNodeBasisContains& row, bool openClose)
{
    row.OnTick = [this](bool ticked, TiaProxyPanelNodeBasisContains* r) { RowTicked(ticked, r); };
    if (openClose) row.OnOpenClose = [this](bool opened, TiaProxyPanelNodeBasisContains* r) { RowOpenClosed(opened, r); };
}

void TabProxyContainerContains::Fill(TabPatientList* list)
{
    FPatientList = list;
    FSpares.StoreAll(FRows);
    const std::int32_t width = FHost->Width();
    if (list != nullptr) {
        for (const auto& patient : list->FPatients) {
            auto prow = FSpares.TakePatient();
            if (!prow) {
                prow = std::make_unique<TiaProxyPanelNodePatient>(FHost, FRowHeight, width, FLabelSetup.get());
                Connect(*prow, true);
            }
            prow->SetPatient(patient.get());
            FRows.push_back(std::move(prow));
            for (const auto& study : patient->FStudies) {
                auto srow = FSpares.TakeStudy();
                if (!srow) {
                    srow = std::make_unique<TiaProxyPanelNodeStudy>(FHost, FRowHeight, width, FLabelSetup.get());
                    Connect(*srow, true);
                }
                srow->SetStudy(study.get());
                FRows.push_back(std::move(srow));
                for (const auto& series : study->FSeriesList) {
                    if (series->GetImageCount() == 0) continue;
                    auto rrow = FSpares.TakeSeries();
                    if (!rrow) {
                        rrow = std::make_unique<TiaProxyPanelNodeSeries>(FHost, FRowHeight, width, FLabelSetup.get());
                        Connect(*rrow, false);
                    }
                    rrow->SetSeries(series.get());
                    FRows.push_back(std::move(rrow));
                }
            }
        }
    }
    for (auto& row : FRows) {
        const bool tall = FSeriesDoubleHeight && row->GetLevel() == 3;
        row->SetSize(2 * width, tall ? 2 * FRowHeight : FRowHeight);
    }
    LayoutRows();
}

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
        if (line > FLastLine) {
            ++i;
            break;
        }
    }
    for (; i < FRows.size(); ++i) FRows[i]->SetPosition(-1);
    AlignColumns();
}

void TabProxyContainerContains::AlignColumns()
{
    TabColumnWidths widths[3] = {};
    for (const auto& row : FRows)
        if (row->GetPosition() >= 0) row->MeasureColumns(widths[row->GetLevel() - 1]);
    for (const auto& row : FRows)
        if (row->GetPosition() >= 0) row->ArrangeColumns(widths[row->GetLevel() - 1]);
}

void TabProxyContainerContains::ShowStudies(TabPatientContainerNode* patient, bool opened)
{
    for (const auto& row : FRows) {
        TiaProxyPanelNodeStudy* study = AsStudy(row.get());
        if (study == nullptr || study->GetNode() == nullptr || study->GetNode()->FPatient != patient) continue;
        study->SetInView(opened);
        study->SetOpened(opened);
        ShowSeries(study->GetNode(), opened);
    }
}

void TabProxyContainerContains::ShowSeries(TabStudyContainerNode* study, bool opened)
{
    for (const auto& row : FRows) {
        TiaProxyPanelNodeSeries* series = AsSeries(row.get());
        if (series && series->GetNode() && series->GetNode()->FStudy == study) series->SetInView(opened);
    }
}

void TabProxyContainerContains::RowOpenClosed(bool opened, TiaProxyPanelNodeBasisContains* row)
{
    if (auto* patient = AsPatient(row)) ShowStudies(patient->GetNode(), opened);
    else if (auto* study = AsStudy(row)) ShowSeries(study->GetNode(), opened);
    LayoutRows();
    if (OnLayoutChanged) OnLayoutChanged();
}

void TabProxyContainerContains::OpenPatient(TabPatientContainerNode* patient, bool v)
{
    ShowStudies(patient, v);
    LayoutRows();
    if (OnLayoutChanged) OnLayoutChanged();
}

void TabProxyContainerContains::OpenStudy(TabStudyContainerNode* study, bool v)
{
    ShowSeries(study, v);
    LayoutRows();
    if (OnLayoutChanged) OnLayoutChanged();
}

void TabProxyContainerContains::RowTicked(bool ticked, TiaProxyPanelNodeBasisContains* row)
{
    if (auto* patient = AsPatient(row)) {
        TabPatientContainerNode* node = patient->GetNode();
        // The list of rows does not change while ticking; indexes stay valid.
        for (std::size_t i = 0; i < FRows.size(); ++i) {
            TiaProxyPanelNodeStudy* study = AsStudy(FRows[i].get());
            if (study && study->GetNode() && study->GetNode()->FPatient == node) study->SetTicked(ticked);
        }
        if (ticked && !patient->IsOpened()) {
            patient->SetOpened(true);
            OpenPatient(node, true);
        }
    } else if (auto* study = AsStudy(row)) {
        TabStudyContainerNode* node = study->GetNode();
        if (!ticked && node) {
            bool anyTicked = false;
            for (const auto& r : FRows) {
                TiaProxyPanelNodeSeries* s = AsSeries(r.get());
                if (s && s->IsTicked() && s->GetNode() && s->GetNode()->FStudy &&
                    s->GetNode()->FStudy->FPatient == node->FPatient)
                    anyTicked = true;
            }
            if (!anyTicked) TickPatient(node->FPatient, false);
        }
        for (std::size_t i = 0; i < FRows.size(); ++i) {
            TiaProxyPanelNodeSeries* s = AsSeries(FRows[i].get());
            if (s && s->GetNode() && s->GetNode()->FStudy == node) s->SetTicked(ticked);
        }
        if (ticked && !study->IsOpened()) {
            study->SetOpened(true);
            OpenStudy(node, true);
        }
    } else if (auto* series = AsSeries(row)) {
        TabSeriesContainerNode* node = series->GetNode();
        if (!ticked && node) {
            bool anyTicked = false;
            for (const auto& r : FRows) {
                TiaProxyPanelNodeSeries* s = AsSeries(r.get());
                if (s && s->IsTicked() && s->GetNode() && s->GetNode()->FStudy == node->FStudy) anyTicked = true;
            }
            if (!anyTicked) TickStudy(node->FStudy, false);
        }
        if (OnSeriesTicked) OnSeriesTicked(node, ticked);
    }
}

void TabProxyContainerContains::TickPatient(TabPatientContainerNode* patient, bool v)
{
    for (const auto& row : FRows)
        if (auto* p = AsPatient(row.get()); p && p->GetNode() == patient) {
            p->SetTicked(v);
            return;
        }
}

void TabProxyContainerContains::TickStudy(TabStudyContainerNode* study, bool v)
{
    for (const auto& row : FRows)
        if (auto* s = AsStudy(row.get()); s && s->GetNode() == study) {
            s->SetTicked(v);
            return;
        }
}

void TabProxyContainerContains::TickSeries(TabSeriesContainerNode* series, bool v)
{
    for (const auto& row : FRows)
        if (auto* s = AsSeries(row.get()); s && s->GetNode() == series) {
            s->SetTicked(v);
            return;
        }
}

void TabProxyContainerContains::TickAll()
{
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i]->GetLevel() == 1) FRows[i]->SetTicked(true);
}

void TabProxyContainerContains::UntickAll()
{
    for (std::size_t i = 0; i < FRows.size(); ++i) FRows[i]->SetTicked(false);
}

void TabProxyContainerContains::CollapseAll()
{
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (!FRows[i]->IsOpened()) continue;
        FRows[i]->SetOpened(false);
        RowOpenClosed(false, FRows[i].get());
    }
}

bool TabProxyContainerContains::GetTickedFolders(std::vector<std::string>& folders) const
{
    for (const auto& row : FRows)
        if (auto* s = AsSeries(row.get()); s && s->IsTicked() && s->GetNode()) folders.push_back(s->GetNode()->FFolder);
    return true;
}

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

std::string TabProxyContainerContains::GetTickedModality() const
{
    for (const auto& row : FRows)
        if (auto* s = AsSeries(row.get()); s && s->IsTicked() && s->GetNode()) return s->GetNode()->GetField(4);
    return std::string();
}

std::int32_t TabProxyContainerContains::GetTickedCount() const
{
    std::int32_t count = 0;
    for (const auto& row : FRows)
        if (AsSeries(row.get()) && row->IsTicked()) ++count;
    return count;
}
