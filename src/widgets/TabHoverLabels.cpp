/*
 * Each label copies the record it stands for and shows its details in a panel shared by labels of
 * its kind. A mouse move starts the hover timer of the common setup and shows the common shadow,
 * which also lets the derived label fill and place its panel. Timer ticks then test the pointer
 * until it has left the label. Since timer, shadow and watched label belong to the setup, one
 * label at a time can use them.
 */
#include "widgets/TabHoverLabels.h"

#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformListControls.h"
#include "records/patients/TabCleanPatientName.h"
#include "records/patients/TabPatientList.h"
#include "widgets/TabInfoPanelKinds.h"
#include "widgets/TabWidgetServices.h"
#include "widgets/TiaPanelCloser.h"

using platform::PlatformLabel;

// The setup is held by reference and used again in the destructor, so it must outlive the label.
// The font is a copy, so a colour change stays with this label.
TabLabelBasis::TabLabelBasis(TabLabelIni& setup)
    : FSetup(setup), FOwner(setup.Owner), FLabel(std::make_unique<PlatformLabel>(setup.Owner)), FFont(setup.Font)
{
    FLabel->SetVisible(false);
    FLabel->SetTransparent();
    FLabel->SetLeft(setup.Left);
    FLabel->SetTop(setup.Top);
    ApplyFont();
    platform::PlatformSetMouseTracking(*FLabel, true);
    FLabel->OnMouseMove = [this](std::int32_t, std::int32_t) { MouseMoved(); };
    FLabel->OnClick = [this] { OnClick(); };
}

TabLabelBasis::~TabLabelBasis()
{
    // Only the watched label may stop the shared timer. Its handler captures this label, so it has
    // to be removed before the label is gone.
    if (FSetup.Watched == this) {
        FSetup.HoverTimer->Stop();
        FSetup.HoverTimer->SetHandler(nullptr);
        FSetup.Watched = nullptr;
        FSetup.Shadow->SetVisible(false);
    }
}

void TabLabelBasis::ApplyFont()
{
    FLabel->SetFont(FFont.Name, FFont.Size, FFont.Bold);
    FLabel->SetFontColor(FFont.Colour);
}

void TabLabelBasis::SetFontColour(std::uint32_t colour)
{
    FFont.Colour = colour;
    FLabel->SetFontColor(colour);
}

void TabLabelBasis::SetCaption(const std::string& utf8) { FLabel->SetText(utf8); }

bool TabLabelBasis::IsCursorInside() const { return TiaPanelCloser::PointerOn(FLabel.get()); }

void TabLabelBasis::MouseMoved()
{
    // A running timer means a label is already watched. Moving straight onto a neighbour is
    // therefore ignored until a tick, at most about 50 ms apart, ends the old watch; the next move
    // there starts a new one.
    if (FSetup.HoverTimer->IsActive()) return;
    FSetup.Watched = this;
    FSetup.HoverTimer->SetHandler([this] { HoverWatch(); });
    FSetup.HoverTimer->SetInterval(50);
    FSetup.HoverTimer->Start();
    ShowShadow();
}

void TabLabelBasis::ShowShadow()
{
    PlatformLabel& shadow = *FSetup.Shadow;
    if (shadow.IsVisible()) return;
    shadow.SetText(FLabel->GetText());
    shadow.SetFont(FFont.Name, FFont.Size, FFont.Bold);
    shadow.SetFontColor(0xFFFFFF);
    OnHover();
    // The shadow may still sit in another label's owner, and its position counts from its parent,
    // so the parent is set first.
    platform::PlatformSetParent(shadow, FOwner);
    shadow.SetLeft(FLabel->Left() + 1);
    shadow.SetTop(FLabel->Top() + 1);
    shadow.SetVisible(true);
    FLabel->BringToFront();
}

void TabLabelBasis::HoverWatch()
{
    if (IsCursorInside()) return;
    FSetup.HoverTimer->Stop();
    FSetup.Watched = nullptr;
    FSetup.Shadow->SetVisible(false);
}

TabLabelInfo::TabLabelInfo(TabLabelIni& setup, TabInfoPanel* panel) : TabLabelBasis(setup), FPanel(panel) {}

void TabLabelInfo::SetVisible(bool visible) { FLabel->SetVisible(visible); }

void TabLabelInfo::ShowCaption(const std::string& caption, bool shown)
{
    SetCaption(caption);
    SetVisible(shown);
}

void TabLabelInfo::OnHover()
{
    if (FPanel == nullptr) return;
    FillPanel();
    platform::PlatformControl* parent = FPanel->GetParent();
    if (parent == nullptr) return;
    const platform::PlatformScreenPoint at = platform::PlatformOriginIn(*FLabel, *parent);
    const std::int32_t x = at.X + 4;
    const std::int32_t below = at.Y + FLabel->Height();
    // Below the label, unless the panel would pass the bottom of the screen:
    // then it ends at the label's bottom edge.
    const std::int32_t screenBottom = platform::PlatformScreenOrigin(*FLabel).Y + FLabel->Height() + FPanel->GetHeight();
    // With a screen height of 1080, a label at screen row 1000 that is 20 high and a panel of 200
    // give 1220, so the panel goes above; a sum of exactly 1080 still goes below.
    const std::int32_t top = screenBottom > platform::PlatformControl::ScreenHeight() ? below - FPanel->GetHeight() : below;
    FPanel->MoveTo(top, x);
    FPanel->PlaceNear(FLabel.get());
}

void TabLabelInfo::OnClick()
{
    if (FPanel) FPanel->Show();
}

TabLabelPatient::TabLabelPatient(TabLabelIni& setup) : TabLabelInfo(setup, InfoPanelPatient) {}

TabLabelPatient::~TabLabelPatient()
{
    if (InfoPanelPatient) InfoPanelPatient->Hide();
}

void TabLabelPatient::SetPatient(const TabPatientContainerNode* node)
{
    // The qualified call clones just the container part of the node, so the label keeps its own
    // record and does not hold the node.
    FCopy = node ? node->TabPatientContainer::Clone() : nullptr;
    if (FCopy) FFont.Charset = FCopy->GetFontCharset();
    ShowCaption(FCopy ? TabCleanPatientName().Clean(FCopy->GetUnicodeField(1)) : std::string(), FCopy != nullptr);
}

void TabLabelPatient::FillPanel()
{
    // A missing panel or one of another kind fails the cast and is left unfilled.
    if (auto* panel = dynamic_cast<TabInfoPanelPatient*>(FPanel)) panel->FillPatient(FCopy.get());
}

TabLabelStudy::TabLabelStudy(TabLabelIni& setup) : TabLabelInfo(setup, InfoPanelStudy) {}

TabLabelStudy::~TabLabelStudy()
{
    if (InfoPanelStudy) InfoPanelStudy->Hide();
}

void TabLabelStudy::SetStudy(const TabStudyContainerNode* node)
{
    FCopy = node ? node->TabStudyContainer::Clone() : nullptr;
    ShowCaption(FCopy ? TabWidgetServices::Translate("Study") + " " + FCopy->GetUnicodeField(4) : std::string(),
                FCopy != nullptr);
}

void TabLabelStudy::FillPanel()
{
    if (auto* panel = dynamic_cast<TabInfoPanelStudy*>(FPanel)) panel->FillStudy(FCopy.get());
}

TabLabelSeries::TabLabelSeries(TabLabelIni& setup) : TabLabelInfo(setup, InfoPanelSeries) {}

TabLabelSeries::~TabLabelSeries()
{
    if (InfoPanelSeries) InfoPanelSeries->Hide();
}

void TabLabelSeries::SetSeries(const TabSeriesContainerNode* node)
{
    FCopy = node ? node->TabSeriesContainer::Clone() : nullptr;
    ShowCaption(FCopy ? "# " + FCopy->GetUnicodeField(0) : std::string(), FCopy != nullptr);
}

void TabLabelSeries::FillPanel()
{
    if (auto* panel = dynamic_cast<TabInfoPanelSeries*>(FPanel)) panel->FillSeries(FCopy.get());
}
