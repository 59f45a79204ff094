// Rows of the patient list. A row keeps its geometry in plain fields and
// creates its window only when it is first shown, so that rows off screen
// cost no windows: hiding a row that has none only records the state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformListControls.h"
#include "widgets/TabLabelIni.h"

using TabColumnWidths = std::array<std::int32_t, 5>;

class TiaProxyPanelBasis {
public:
    TiaProxyPanelBasis(platform::PlatformControl* host, std::int32_t height, std::int32_t width);
    virtual ~TiaProxyPanelBasis();
    TiaProxyPanelBasis(const TiaProxyPanelBasis&) = delete;
    TiaProxyPanelBasis& operator=(const TiaProxyPanelBasis&) = delete;

    virtual void CreatePanel();

    void SetTop(std::int32_t v);
    std::int32_t GetTop() const { return FRowTop; }
    std::int32_t GetHeight() const { return FRowHeight; }
    std::int32_t GetWidth() const { return FRowWidth; }
    // Showing creates the window first; hiding a row without one only
    // records that it is hidden.
    void SetVisible(bool visible);
    bool IsShown() const { return FShown; }
    // A changed height centres the panel's controls vertically.
    void SetSize(std::int32_t width, std::int32_t height);
    platform::PlatformPanel* GetPanel() const { return FRowPanel.get(); }

protected:
    // Puts every control of the panel in the vertical middle.
    void CentreChildren();

    platform::PlatformControl* FHost;
    std::int32_t FRowTop = 0;
    std::int32_t FRowLeft = 0;
    std::int32_t FRowHeight;
    std::int32_t FRowWidth;
    std::uint32_t FRowColour;
    bool FShown = false;
    std::unique_ptr<platform::PlatformPanel> FRowPanel;
    // The controls on the panel, for centring.
    std::vector<platform::PlatformControl*> FChildren;
};

class TiaProxyPanelNodeBasis : public TiaProxyPanelBasis {
public:
    TiaProxyPanelNodeBasis(platform::PlatformControl* host, std::int32_t height, std::int32_t width,
                           TabLabelIni* labelSetup);

    void CreatePanel() override;
    // The row's line among the rows on screen; -1 takes it off screen.
    void SetPosition(std::int32_t position);
    std::int32_t GetPosition() const { return FRowPosition; }
    bool IsInView() const { return FInView; }
    void SetInView(bool v) { FInView = v; }
    void HideRow() { SetVisible(false); }

    // The x of the first column.
    virtual std::int32_t ColumnsStart() = 0;
    virtual void ArrangeColumns(const TabColumnWidths& widths);
    void MeasureColumns(TabColumnWidths& widths) const;
    const std::vector<platform::PlatformControl*>& GetColumns() const { return FColumns; }

protected:
    std::int32_t FRowPosition = -1;
    bool FInView = false;
    TabLabelIni* FLabelSetup;
    std::vector<platform::PlatformControl*> FColumns;
    std::int32_t FColumnCount = 0;
};

class TiaProxyPanelNodeBasisContains : public TiaProxyPanelNodeBasis {
public:
    using TickEvent = std::function<void(bool ticked, TiaProxyPanelNodeBasisContains* row)>;
    using OpenEvent = std::function<void(bool opened, TiaProxyPanelNodeBasisContains* row)>;

    TiaProxyPanelNodeBasisContains(platform::PlatformControl* host, std::int32_t height, std::int32_t width,
                                   TabLabelIni* labelSetup);
    ~TiaProxyPanelNodeBasisContains() override;

    void CreatePanel() override;
    // 64, 84 or 99 for the three levels; 0 without a panel.
    std::int32_t ColumnsStart() override;
    void SetOpened(bool v);
    bool IsOpened() const { return FOpened; }
    bool IsTicked() const { return FTicked; }
    std::int32_t GetLevel() const { return FLevel; }
    // Only while ticking is enabled; a change raises the tick as a click would.
    void SetTicked(bool v);
    bool IsTickEnabled() const { return FTickEnabled; }
    // The user's click on the open button.
    void ToggleOpen();
    platform::PlatformSpeedButton* GetOpenButton() const { return FOpenButton.get(); }
    platform::PlatformCheckBox* GetTickBox() const { return FTickBox.get(); }

    TickEvent OnTick;
    OpenEvent OnOpenClose;

protected:
    void TickClicked();
    void SetTickEnabled(bool v);
    void ApplyLabelFont(platform::PlatformLabel& label) const;
    platform::PlatformLabel* AddPlainLabel(std::uint32_t colour);

    bool FOpened = false;
    bool FTicked = false;
    bool FTickEnabled = true;
    std::int32_t FLevel = 0;
    std::unique_ptr<platform::PlatformSpeedButton> FOpenButton;
    std::unique_ptr<platform::PlatformCheckBox> FTickBox;
    std::vector<std::unique_ptr<platform::PlatformLabel>> FPlainLabels;
};
