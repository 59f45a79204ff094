// The rows of a patient list: each patient row followed by its study rows,
// each study row by its series rows. Only the opened part of the tree is
// shown, a screenful at a time from a scroll position counted in rows; the
// text columns of each level line up; rows are recycled between fillings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/patientlist/TiaProxyPanelNodes.h"
#include "widgets/TabLabelIni.h"

class TabPatientList;

class TabProxyPanelsContainerBasis {
public:
    TabProxyPanelsContainerBasis(platform::PlatformControl* host, std::int32_t lastLine);
    virtual ~TabProxyPanelsContainerBasis();
    TabProxyPanelsContainerBasis(const TabProxyPanelsContainerBasis&) = delete;
    TabProxyPanelsContainerBasis& operator=(const TabProxyPanelsContainerBasis&) = delete;

    virtual std::int32_t FindFirst() = 0;
    virtual void LayoutRows() = 0;
    virtual void AlignColumns() {}

    void SetFirstShown(std::int32_t n);
    std::int32_t GetFirstShown() const { return FFirstShown; }
    std::int32_t CountInView() const;
    std::int32_t GetRowHeight() const { return FRowHeight; }
    std::int32_t GetLastLine() const { return FLastLine; }
    TabLabelIni& GetLabelSetup() { return *FLabelSetup; }
    const std::vector<std::unique_ptr<TiaProxyPanelNodeBasisContains>>& GetRows() const { return FRows; }

    // Font size and row height of the list for a screen width.
    static void FontAndRowHeight(std::int32_t screenWidth, std::int32_t& fontSize, std::int32_t& rowHeight);

    std::function<void()> OnLayoutChanged;

protected:
    std::unique_ptr<TabLabelIni> FLabelSetup;
    std::vector<std::unique_ptr<TiaProxyPanelNodeBasisContains>> FRows;
    platform::PlatformControl* FHost;
    std::int32_t FRowHeight = 28;
    std::int32_t FFirstShown = 0;
    std::int32_t FLastLine;
};

// Spare rows by level, handed out again by the next filling.
class TzvProxyContainerContainsStorePanels {
public:
    using Row = std::unique_ptr<TiaProxyPanelNodeBasisContains>;
    // Closes and hides every row and keeps it by its level; empties `rows`.
    void StoreAll(std::vector<Row>& rows);
    std::unique_ptr<TiaProxyPanelNodePatient> TakePatient();
    std::unique_ptr<TiaProxyPanelNodeStudy> TakeStudy();
    std::unique_ptr<TiaProxyPanelNodeSeries> TakeSeries();
    std::size_t Count() const { return FPatients.size() + FStudies.size() + FSeries.size(); }

private:
    std::vector<std::unique_ptr<TiaProxyPanelNodePatient>> FPatients;
    std::vector<std::unique_ptr<TiaProxyPanelNodeStudy>> FStudies;
    std::vector<std::unique_ptr<TiaProxyPanelNodeSeries>> FSeries;
};

class TabProxyContainerContains : public TabProxyPanelsContainerBasis {
public:
    TabProxyContainerContains(platform::PlatformControl* host, bool seriesDoubleHeight, std::int32_t lastLine);
    ~TabProxyContainerContains() override;

    void Fill(TabPatientList* list);
    std::int32_t FindFirst() override;
    void LayoutRows() override;
    void AlignColumns() override;

    void OpenPatient(TabPatientContainerNode* patient, bool v);
    void OpenStudy(TabStudyContainerNode* study, bool v);
    void TickPatient(TabPatientContainerNode* patient, bool v);
    void TickStudy(TabStudyContainerNode* study, bool v);
    void TickSeries(TabSeriesContainerNode* series, bool v);
    void TickAll();
    void UntickAll();
    void CollapseAll();
    bool GetTickedFolders(std::vector<std::string>& folders) const;
    bool GetTickedSeries(std::vector<TabSeriesContainerNode*>& series) const;
    std::string GetTickedModality() const;
    std::int32_t GetTickedCount() const;
    TabPatientList* GetPatientList() const { return FPatientList; }
    std::size_t SpareCount() const { return FSpares.Count(); }

    std::function<void(TabSeriesContainerNode*, bool)> OnSeriesTicked;

private:
    // Opening and ticking inside one of these lay the rows out once, when
    // the outermost ends, instead of once for every branch they open.
    class LayoutBatch;
    static constexpr std::size_t kNoRow = std::size_t(-1);

    void RowTicked(bool ticked, TiaProxyPanelNodeBasisContains* row);
    void RowOpenClosed(bool opened, TiaProxyPanelNodeBasisContains* row);
    void ShowStudies(std::size_t patient, bool opened);
    void ShowSeries(std::size_t study, bool opened);
    void Connect(TiaProxyPanelNodeBasisContains& row, bool openClose);
    void Append(std::unique_ptr<TiaProxyPanelNodeBasisContains> row, const void* node, std::size_t parent);
    // Lays the rows out and reports it now, or at the end of the batch.
    void BranchesChanged();
    void EndBatch();
    std::size_t IndexOfNode(const void* node, std::int32_t level) const;
    std::size_t IndexOf(const TiaProxyPanelNodeBasisContains* row) const;
    // One past the last row below the row at `index`.
    std::size_t BranchEnd(std::size_t index) const { return index < FBranchEnd.size() ? FBranchEnd[index] : index; }
    bool AnySeriesTickedBelow(std::size_t index) const;

    bool FSeriesDoubleHeight;
    TabPatientList* FPatientList = nullptr;
    TzvProxyContainerContainsStorePanels FSpares;
    // By row index, as filled: the row above it in the tree (kNoRow for a
    // patient) and the end of its branch; the rows of a branch follow it.
    std::vector<std::size_t> FParent;
    std::vector<std::size_t> FBranchEnd;
    // (node, row index) of every row, sorted; kept between fillings so that
    // a refill allocates nothing.
    std::vector<std::pair<const void*, std::size_t>> FIndexOfNode;
    std::int32_t FBatchDepth = 0;
    bool FLayoutPending = false;
};
