// The first text of each patient-list row: a label that, when the pointer
// rests on it, shows a white shadow under its text and opens the info panel
// of its patient, study or series beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "widgets/TabLabelIni.h"

class TabInfoPanel;
class TabPatientContainer;
class TabStudyContainer;
class TabSeriesContainer;
class TabPatientContainerNode;
class TabStudyContainerNode;
class TabSeriesContainerNode;

class TabLabelBasis {
public:
    explicit TabLabelBasis(TabLabelIni& setup);
    virtual ~TabLabelBasis();
    TabLabelBasis(const TabLabelBasis&) = delete;
    TabLabelBasis& operator=(const TabLabelBasis&) = delete;

    virtual void OnHover() {}
    virtual void OnClick() {}

    void SetCaption(const std::string& utf8);
    std::string GetCaption() const { return FLabel->GetText(); }
    std::int32_t GetLeft() const { return FLabel->Left(); }
    void SetLeft(std::int32_t x) { FLabel->SetLeft(x); }
    std::int32_t GetTop() const { return FLabel->Top(); }
    std::int32_t GetHeight() const { return FLabel->Height(); }
    std::int32_t GetWidth() const { return FLabel->Width(); }
    const TabLabelFont& GetFont() const { return FFont; }
    void SetFontColour(std::uint32_t colour);
    platform::PlatformLabel* GetLabel() const { return FLabel.get(); }

    // A mouse move over the label: starts watching it and shows the shadow,
    // unless another label is being watched.
    void MouseMoved();
    void ShowShadow();
    // One tick of the hover timer: when the pointer has left the label, the
    // watch ends and the shadow goes.
    void HoverWatch();
    bool IsCursorInside() const;

protected:
    void ApplyFont();

    TabLabelIni& FSetup;
    platform::PlatformControl* FOwner;
    std::unique_ptr<platform::PlatformLabel> FLabel;
    TabLabelFont FFont;
};

class TabLabelInfo : public TabLabelBasis {
public:
    TabLabelInfo(TabLabelIni& setup, TabInfoPanel* panel);

    void OnHover() override;
    void OnClick() override;
    virtual void FillPanel() {}
    void SetVisible(bool visible);
    bool IsVisible() const { return FLabel->IsVisible(); }
    TabInfoPanel* GetPanel() const { return FPanel; }

protected:
    // The caption, and whether the label shows (a label without a record is
    // hidden with an empty caption).
    void ShowCaption(const std::string& caption, bool shown);

    TabInfoPanel* FPanel;
};

class TabLabelPatient : public TabLabelInfo {
public:
    explicit TabLabelPatient(TabLabelIni& setup);
    ~TabLabelPatient() override;
    // A copy of the node's texts; null empties and hides the label.
    void SetPatient(const TabPatientContainerNode* node);
    void FillPanel() override;

private:
    std::unique_ptr<TabPatientContainer> FCopy;
};

class TabLabelStudy : public TabLabelInfo {
public:
    explicit TabLabelStudy(TabLabelIni& setup);
    ~TabLabelStudy() override;
    void SetStudy(const TabStudyContainerNode* node);
    void FillPanel() override;

private:
    std::unique_ptr<TabStudyContainer> FCopy;
};

class TabLabelSeries : public TabLabelInfo {
public:
    explicit TabLabelSeries(TabLabelIni& setup);
    ~TabLabelSeries() override;
    void SetSeries(const TabSeriesContainerNode* node);
    void FillPanel() override;

private:
    std::unique_ptr<TabSeriesContainer> FCopy;
};
