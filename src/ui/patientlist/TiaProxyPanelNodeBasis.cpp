/*
 * Keeps the state of a list row in plain fields and builds its controls from them the first time
 * the row is shown. SetPosition leads to SetVisible, which calls the virtual CreatePanel, so each
 * class adds its own controls after its base has made the panel. The setters work before and after
 * that moment: without a window they store the value, with one they also pass it on. FChildren
 * holds unowned pointers for vertical centring and FColumns those for horizontal layout.
 */
#include "ui/patientlist/TiaProxyPanelNodeBasis.h"

#include <algorithm>

#include "ui/patientlist/TabListColours.h"

using platform::PlatformBevel;

TiaProxyPanelBasis::TiaProxyPanelBasis(platform::PlatformControl* host, std::int32_t height, std::int32_t width)
    : FHost(host), FRowHeight(height), FRowWidth(width), FRowColour(list_colours::kDesktop)
{
}

TiaProxyPanelBasis::~TiaProxyPanelBasis() = default;

// Overrides call this first, since their controls need FRowPanel as parent. The panel starts
// hidden and SetVisible shows it once the whole chain of overrides has run. It is meant to run
// once per row, because the overrides append to FChildren without clearing it.
void TiaProxyPanelBasis::CreatePanel()
{
    FRowPanel = std::make_unique<platform::PlatformPanel>(FHost);
    FRowPanel->SetVisible(false);
    FRowPanel->SetBevels(PlatformBevel::None, PlatformBevel::None, 0);
    FRowPanel->SetBounds(FRowLeft, FRowTop, FRowWidth, FRowHeight);
    FRowPanel->SetColor(FRowColour);
    FRowPanel->SetFontColor(list_colours::kWhite);
}

void TiaProxyPanelBasis::SetTop(std::int32_t v)
{
    FRowTop = v;
    if (FRowPanel) FRowPanel->SetTop(v);
}

void TiaProxyPanelBasis::SetVisible(bool visible)
{
    FShown = visible;
    if (!FRowPanel) {
        if (!visible) return;
        CreatePanel();
    }
    FRowPanel->SetVisible(visible);
}

void TiaProxyPanelBasis::SetSize(std::int32_t width, std::int32_t height)
{
    // Compared before FRowHeight is overwritten; afterwards the two would always be equal and the
    // controls would never be centred again.
    const bool heightChanged = height != FRowHeight;
    FRowWidth = width;
    FRowHeight = height;
    if (!FRowPanel) return;
    FRowPanel->SetWidth(width);
    FRowPanel->SetHeight(height);
    if (heightChanged) CentreChildren();
}

// Needs an existing panel. The division drops the half pixel: a 15 high box in a 30 high row gets
// top 7.
void TiaProxyPanelBasis::CentreChildren()
{
    for (platform::PlatformControl* c : FChildren) c->SetTop((FRowPanel->Height() - c->Height()) / 2);
}

TiaProxyPanelNodeBasis::TiaProxyPanelNodeBasis(platform::PlatformControl* host, std::int32_t height, std::int32_t width,
                                               TabLabelIni* labelSetup)
    : TiaProxyPanelBasis(host, height, width), FLabelSetup(labelSetup)
{
}

void TiaProxyPanelNodeBasis::CreatePanel()
{
    TiaProxyPanelBasis::CreatePanel();
    // Done before a derived class builds its hover label from this set-up. The row does not own
    // the set-up, so it must outlive the row.
    FLabelSetup->Owner = FRowPanel.get();
}

// With a row height of 24, position 3 gives top 72. The top is set before the row is shown, so a
// new window is created in its final place.
void TiaProxyPanelNodeBasis::SetPosition(std::int32_t position)
{
    FRowPosition = position;
    SetTop(FRowHeight * position);
    SetVisible(position != -1);
}

// Columns are 12 pixels apart: from a start of 64, widths 100 and 60 put the first two at 64 and
// 176. Columns beyond the shorter of the two lists stay where they are.
void TiaProxyPanelNodeBasis::ArrangeColumns(const TabColumnWidths& widths)
{
    if (!FRowPanel) return;
    std::int32_t x = ColumnsStart();
    for (std::size_t i = 0; i < FColumns.size() && i < widths.size(); ++i) {
        FColumns[i]->SetLeft(x);
        x += widths[i] + 12;
    }
}

// Only ever raises a width, so passing one array through several rows yields the widest of each
// column. The caller has to start it at its minimum; rows without a window contribute nothing.
void TiaProxyPanelNodeBasis::MeasureColumns(TabColumnWidths& widths) const
{
    if (!FRowPanel) return;
    for (std::size_t i = 0; i < FColumns.size() && i < widths.size(); ++i)
        widths[i] = std::max(widths[i], FColumns[i]->Width());
}

TiaProxyPanelNodeBasisContains::TiaProxyPanelNodeBasisContains(platform::PlatformControl* host, std::int32_t height,
                                                               std::int32_t width, TabLabelIni* labelSetup)
    : TiaProxyPanelNodeBasis(host, height, width, labelSetup)
{
}

TiaProxyPanelNodeBasisContains::~TiaProxyPanelNodeBasisContains()
{
    // These controls go before their parent panel, which belongs to the base class and is
    // destroyed after this class's members.
    FTickBox.reset();
    FOpenButton.reset();
}

void TiaProxyPanelNodeBasisContains::CreatePanel()
{
    TiaProxyPanelNodeBasis::CreatePanel();
    FOpenButton = std::make_unique<platform::PlatformSpeedButton>(FRowPanel.get());
    FOpenButton->SetBounds(0, 0, 20, 20);
    FOpenButton->SetGlyph(FOpened ? "GLYPH_OPEN" : "GLYPH_CLOSE");
    FOpenButton->OnClick = [this] { ToggleOpen(); };
    FTickBox = std::make_unique<platform::PlatformCheckBox>(FRowPanel.get());
    FTickBox->SetBounds(0, 0, 15, 15);
    FTickBox->SetChecked(FTicked);
    platform::PlatformSetEnabled(*FTickBox, FTickEnabled);
    FTickBox->OnClick = [this] { TickClicked(); };
    FChildren.push_back(FOpenButton.get());
    FChildren.push_back(FTickBox.get());
}

// Moves the button and the tick box as well as returning a position. At level 1 the button is at
// 5, the box at 5 + 20 + 12 = 37 and the columns at 37 + 15 + 12 = 64.
std::int32_t TiaProxyPanelNodeBasisContains::ColumnsStart()
{
    if (!FRowPanel) return 0;
    FOpenButton->SetLeft(FLevel == 1 ? 5 : FLevel == 2 ? 25 : 40);
    FTickBox->SetLeft(FOpenButton->Left() + FOpenButton->Width() + 12);
    return FTickBox->Left() + FTickBox->Width() + 12;
}

void TiaProxyPanelNodeBasisContains::SetOpened(bool v)
{
    FOpened = v;
    if (FOpenButton) FOpenButton->SetGlyph(v ? "GLYPH_OPEN" : "GLYPH_CLOSE");
}

void TiaProxyPanelNodeBasisContains::SetTicked(bool v)
{
    if (!FTickEnabled || FTicked == v) return;
    if (FTickBox) {
        // The click reaches TickClicked, which updates FTicked and calls OnTick; going on from
        // here would report the change twice.
        FTickBox->SetChecked(v);  // raises the click
        return;
    }
    FTicked = v;
    if (OnTick) OnTick(FTicked, this);
}

void TiaProxyPanelNodeBasisContains::SetTickEnabled(bool v)
{
    FTickEnabled = v;
    // A row that can no longer be ticked (a recycled row given an off-line
    // series) loses its tick without reporting it.
    if (!v) FTicked = false;
    if (!FTickBox) return;
    if (!v && FTickBox->IsChecked()) {
        // The handler is taken out while the box is unchecked and then put back, so that this
        // change does not reach OnTick. Enabling the row later does not bring the tick back.
        auto click = std::move(FTickBox->OnClick);
        FTickBox->SetChecked(false);
        FTickBox->OnClick = std::move(click);
    }
    platform::PlatformSetEnabled(*FTickBox, v);
}

void TiaProxyPanelNodeBasisContains::ToggleOpen()
{
    // SetOpened alone changes the state silently; only this path reports it through OnOpenClose.
    SetOpened(!FOpened);
    if (OnOpenClose) OnOpenClose(FOpened, this);
}

void TiaProxyPanelNodeBasisContains::TickClicked()
{
    FTicked = FTickBox ? FTickBox->IsChecked() : FTicked;
    if (OnTick) OnTick(FTicked, this);
}

void TiaProxyPanelNodeBasisContains::ApplyLabelFont(platform::PlatformLabel& label) const
{
    label.SetFont(FLabelSetup->Font.Name, FLabelSetup->Font.Size, FLabelSetup->Font.Bold);
}

platform::PlatformLabel* TiaProxyPanelNodeBasisContains::AddPlainLabel(std::uint32_t colour)
{
    auto label = std::make_unique<platform::PlatformLabel>(FRowPanel.get());
    label->SetTransparent();
    ApplyLabelFont(*label);
    label->SetFontColor(colour);
    label->SetTop(FLabelSetup->Top);
    FChildren.push_back(label.get());
    // FPlainLabels owns the label while FChildren and the caller hold plain pointers. These stay
    // valid when the vector grows, since only the owning pointers move.
    FPlainLabels.push_back(std::move(label));
    return FPlainLabels.back().get();
}
