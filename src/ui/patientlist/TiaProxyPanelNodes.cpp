/*
 * Fills the three kinds of row with their controls and with the texts of a data node. Each
 * CreatePanel lets the base make the panel, button and tick box, adds a hover label and plain
 * labels as columns, and centres them all. A node may be set before the window exists: the setter
 * then just stores it, and CreatePanel calls the setter again at its end. FHover doubles as the
 * sign that the labels exist.
 */
#include "ui/patientlist/TiaProxyPanelNodes.h"

#include "records/patients/TabPatientList.h"
#include "ui/patientlist/TabListColours.h"
#include "widgets/TabWidgetServices.h"

namespace {

// Shows the hover label with the set-up's font, at the set-up's left.
template <class Label>
std::unique_ptr<Label> MakeHoverLabel(TabLabelIni& setup, std::int32_t left, std::uint32_t colour)
{
    // The set-up is changed before the label is constructed from it, and keeps this left
    // afterwards.
    setup.Left = left;
    auto label = std::make_unique<Label>(setup);
    label->SetVisible(true);
    label->SetFontColour(colour);
    return label;
}

}  // namespace

TiaProxyPanelNodePatient::TiaProxyPanelNodePatient(platform::PlatformControl* host, std::int32_t height,
                                                   std::int32_t width, TabLabelIni* labelSetup)
    : TiaProxyPanelNodeBasisContains(host, height, width, labelSetup)
{
    FLevel = 1;
    FColumnCount = 2;
    // Patient rows start in view, whereas study and series rows start out of it.
    FInView = true;
}

TiaProxyPanelNodePatient::~TiaProxyPanelNodePatient() { FHover.reset(); }

void TiaProxyPanelNodePatient::CreatePanel()
{
    TiaProxyPanelNodeBasisContains::CreatePanel();
    FRowPanel->SetColor(list_colours::kDesktop);
    FOpenButton->SetLeft(5);
    FTickBox->SetLeft(37);
    // 37 + 15 + 12 gives 64, the same start that ColumnsStart computes for level 1, so the label
    // is in place even before the columns are arranged.
    FHover = MakeHoverLabel<TabLabelPatient>(*FLabelSetup, FTickBox->Left() + FTickBox->Width() + 12,
                                             FLabelSetup->Font.Colour);
    FChildren.push_back(FHover->GetLabel());
    platform::PlatformLabel* id = AddPlainLabel(list_colours::kWhite);
    // The order must match the entries of TabColumnWidths, and SetPatient relies on the plain
    // label being at index 1.
    FColumns = {FHover->GetLabel(), id};
    // Comes after the last addition to FChildren, as controls added later would keep their initial
    // top.
    CentreChildren();
    if (FNode) SetPatient(FNode);
}

// The node is not owned. A null node clears the ID text.
void TiaProxyPanelNodePatient::SetPatient(TabPatientContainerNode* node)
{
    FNode = node;
    if (!FHover) return;
    FHover->SetPatient(node);
    static_cast<platform::PlatformLabel*>(FColumns[1])->SetText(node ? node->GetUnicodeField(0) : std::string());
}

TiaProxyPanelNodeStudy::TiaProxyPanelNodeStudy(platform::PlatformControl* host, std::int32_t height, std::int32_t width,
                                               TabLabelIni* labelSetup)
    : TiaProxyPanelNodeBasisContains(host, height, width, labelSetup)
{
    FLevel = 2;
    FColumnCount = 4;
    FInView = false;
    FRowColour = list_colours::Accent();
}

TiaProxyPanelNodeStudy::~TiaProxyPanelNodeStudy() { FHover.reset(); }

void TiaProxyPanelNodeStudy::CreatePanel()
{
    // Read again before the base call, which paints the panel with FRowColour, so the row gets the
    // accent colour current when its window is made rather than when the row was constructed.
    FRowColour = list_colours::Accent();
    TiaProxyPanelNodeBasisContains::CreatePanel();
    FOpenButton->SetLeft(25);
    FTickBox->SetLeft(57);
    FHover = MakeHoverLabel<TabLabelStudy>(*FLabelSetup, FTickBox->Left() + FTickBox->Width() + 12, list_colours::kBlack);
    FChildren.push_back(FHover->GetLabel());
    FColumns = {FHover->GetLabel()};
    for (int i = 0; i < 3; ++i) FColumns.push_back(AddPlainLabel(list_colours::kBlack));
    CentreChildren();
    if (FNode) SetStudy(FNode);
}

void TiaProxyPanelNodeStudy::SetStudy(TabStudyContainerNode* node)
{
    FNode = node;
    if (!FHover) return;
    FHover->SetStudy(node);
    // Field numbers for columns 1 to 3; column 0 is the hover label, which takes the node itself.
    // Hence the i + 1 below, and the casts rely on those columns coming from AddPlainLabel.
    const std::int32_t fields[] = {2, 5, 6};
    for (std::size_t i = 0; i < 3; ++i)
        static_cast<platform::PlatformLabel*>(FColumns[i + 1])->SetText(node ? node->GetUnicodeField(fields[i]) : std::string());
}

TiaProxyPanelNodeSeries::TiaProxyPanelNodeSeries(platform::PlatformControl* host, std::int32_t height,
                                                 std::int32_t width, TabLabelIni* labelSetup)
    : TiaProxyPanelNodeBasisContains(host, height, width, labelSetup)
{
    FLevel = 3;
    FColumnCount = 5;
    FInView = false;
    FRowColour = list_colours::kWhite;
}

TiaProxyPanelNodeSeries::~TiaProxyPanelNodeSeries()
{
    FHover.reset();
    FLocationMark.reset();
}

void TiaProxyPanelNodeSeries::CreatePanel()
{
    TiaProxyPanelNodeBasisContains::CreatePanel();
    FRowPanel->SetColor(list_colours::kWhite);
    // Hidden but not removed, because ColumnsStart still measures the tick box from this button.
    FOpenButton->SetVisible(false);
    // A provisional place: ArrangeColumns later moves the button to 40 and the tick box to 72.
    FTickBox->SetLeft(40);
    FLocationMark = std::make_unique<platform::PlatformPanel>(FRowPanel.get());
    FLocationMark->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    // The square's side follows the font size, so the mark grows with the text.
    const std::int32_t side = FLabelSetup->Font.Size;
    FLocationMark->SetBounds(0, 0, side, side);
    FChildren.push_back(FLocationMark.get());
    FHover = MakeHoverLabel<TabLabelSeries>(*FLabelSetup, FTickBox->Left() + FTickBox->Width() + 12, list_colours::kBlack);
    FChildren.push_back(FHover->GetLabel());
    FColumns = {FHover->GetLabel()};
    for (int i = 0; i < 4; ++i) FColumns.push_back(AddPlainLabel(list_colours::kBlack));
    CentreChildren();
    if (FNode) SetSeries(FNode);
}

void TiaProxyPanelNodeSeries::SetSeries(TabSeriesContainerNode* node)
{
    FNode = node;
    // Whether the series can be ticked is known before the row has a window.
    const std::int32_t status = node ? node->FLocationStatus : 0;
    // Must come before the return below, so that status 3 blocks ticking and drops an existing
    // tick even on a row without a window. A null node counts as status 0 and leaves ticking
    // enabled.
    SetTickEnabled(status != 3);
    if (!FHover) return;
    struct Look {
        std::uint32_t colour;
        const char* hint;
    };
    // A status outside 0 to 3 gives a black mark without a hint, but unlike status 3 it leaves the
    // row tickable.
    const Look look = status == 0   ? Look{list_colours::kNavy, "Local"}
                      : status == 1 ? Look{list_colours::kGreen, "OnLine"}
                      : status == 2 ? Look{list_colours::kRed, "Far"}
                      : status == 3 ? Look{list_colours::kBlack, "OffLine"}
                                    : Look{list_colours::kBlack, nullptr};
    FLocationMark->SetColor(look.colour);
    FLocationMark->SetHint(look.hint ? " " + TabWidgetServices::Translate(look.hint) + " " : std::string());
    FHover->SetSeries(node);
    auto text = [this](std::size_t column) { return static_cast<platform::PlatformLabel*>(FColumns[column]); };
    if (!node) {
        // A reused row would otherwise go on showing the previous series' texts.
        for (std::size_t i = 1; i < 5; ++i) text(i)->SetText("");
        return;
    }
    // A field text of CT is shown as «CT».
    text(1)->SetText("\u00AB" + node->GetUnicodeField(4) + "\u00BB");
    text(2)->SetText(node->GetUnicodeField(3));
    text(3)->SetText(std::to_string(node->GetImageCount()));
    text(4)->SetText(node->GetUnicodeField(5));
}

void TiaProxyPanelNodeSeries::ArrangeColumns(const TabColumnWidths& widths)
{
    // The base call goes first because it moves the tick box through ColumnsStart, and the mark is
    // placed relative to that box.
    TiaProxyPanelNodeBasisContains::ArrangeColumns(widths);
    if (!FRowPanel) return;
    // With the box at 72 and a mark 10 wide, the mark goes to 72 - 10 - 12 = 50.
    FLocationMark->SetLeft(FTickBox->Left() - FLocationMark->Width() - 12);
    // Centred on the tick box rather than on the row, so the two stay level wherever the box is.
    FLocationMark->SetTop(FTickBox->Top() + (FTickBox->Height() - FLocationMark->Height()) / 2);
}
