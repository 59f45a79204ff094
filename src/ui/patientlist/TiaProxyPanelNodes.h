// The patient, study and series rows of the patient list.
#pragma once

#include <memory>

#include "ui/patientlist/TiaProxyPanelNodeBasis.h"
#include "widgets/TabHoverLabels.h"

class TabPatientContainerNode;
class TabStudyContainerNode;
class TabSeriesContainerNode;

// Hover label with the cleaned name; patient ID.
class TiaProxyPanelNodePatient : public TiaProxyPanelNodeBasisContains {
public:
    TiaProxyPanelNodePatient(platform::PlatformControl* host, std::int32_t height, std::int32_t width,
                             TabLabelIni* labelSetup);
    ~TiaProxyPanelNodePatient() override;
    void CreatePanel() override;
    void SetPatient(TabPatientContainerNode* node);
    TabPatientContainerNode* GetNode() const { return FNode; }
    TabLabelPatient* GetHoverLabel() const { return FHover.get(); }

private:
    TabPatientContainerNode* FNode = nullptr;
    std::unique_ptr<TabLabelPatient> FHover;
};

// Hover label "Study" and modalities; date; description; accession number.
class TiaProxyPanelNodeStudy : public TiaProxyPanelNodeBasisContains {
public:
    TiaProxyPanelNodeStudy(platform::PlatformControl* host, std::int32_t height, std::int32_t width,
                           TabLabelIni* labelSetup);
    ~TiaProxyPanelNodeStudy() override;
    void CreatePanel() override;
    void SetStudy(TabStudyContainerNode* node);
    TabStudyContainerNode* GetNode() const { return FNode; }
    TabLabelStudy* GetHoverLabel() const { return FHover.get(); }

private:
    TabStudyContainerNode* FNode = nullptr;
    std::unique_ptr<TabLabelStudy> FHover;
};

// Hover label "# number"; «modality»; time; image count; description; and a
// square whose colour tells where the series is.
class TiaProxyPanelNodeSeries : public TiaProxyPanelNodeBasisContains {
public:
    TiaProxyPanelNodeSeries(platform::PlatformControl* host, std::int32_t height, std::int32_t width,
                            TabLabelIni* labelSetup);
    ~TiaProxyPanelNodeSeries() override;
    void CreatePanel() override;
    void SetSeries(TabSeriesContainerNode* node);
    void ArrangeColumns(const TabColumnWidths& widths) override;
    TabSeriesContainerNode* GetNode() const { return FNode; }
    TabLabelSeries* GetHoverLabel() const { return FHover.get(); }
    platform::PlatformPanel* GetLocationMark() const { return FLocationMark.get(); }

private:
    TabSeriesContainerNode* FNode = nullptr;
    std::unique_ptr<TabLabelSeries> FHover;
    std::unique_ptr<platform::PlatformPanel> FLocationMark;
};
