/*
 * Runs a tool window that lists a DICOM file's elements, searches them and is resized by dragging
 * its edges. Showing the window raises OnRefresh, and the rows are handed to the inner frame
 * through ShowFileInfo or emptied by the other calls. The caption of the search button is the
 * state of the search: "Search" starts at the first row, "Next" goes on from the last match, and a
 * change of the text returns to the first. A drag changes FClientWidth and FGridHeight, from which
 * Layout places the panels.
 */
#include "ui/tools/TfmInfo.h"

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "display/view/TsgLocalLanguageSettings.h"
#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformScreens.h"
#include "ui/viewer/UiTexts.h"

namespace {

constexpr std::int32_t kInstrumentsHeight = 26;
// Thickness of the strips along the right and bottom edges that are dragged to resize the window.
constexpr std::int32_t kGrip = 4;

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    // A character was found above, so the last one exists too: "  PN " has first 2 and last 3,
    // which gives the two characters "PN".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

}  // namespace

TfmInfo::TfmInfo()
{
    platform::SetControlName(*this, "fmInfo");
    // Opens centred over the main form, which covers the display area, not
    // on the primary monitor.
    FCentreInDisplayArea = true;
    PanelTop->SetColor(kSilver);
    Panel1 = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*Panel1, "Panel1");
    Panel1->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    DicomFileInfoFrame1 = std::make_unique<TDicomFileInfoFrame>(Panel1.get());
    platform::SetControlName(*DicomFileInfoFrame1, "DicomFileInfoFrame1");
    DicomFileInfoFrame1->StrGr->SetColor(TDicomFileInfoFrame::kWhite);
    PanelInstruments = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*PanelInstruments, "PanelInstruments");
    PanelInstruments->SetColor(kSilver);
    PanelInstruments->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    sbSearch = std::make_unique<platform::PlatformToolButton>(PanelInstruments.get());
    platform::SetControlName(*sbSearch, "sbSearch");
    sbSearch->SetEnabled(false);
    EditSearch = std::make_unique<platform::PlatformKeyEdit>(PanelInstruments.get());
    platform::SetControlName(*EditSearch, "EditSearch");
    EditSearch->SetUpperCase(true);
    EditSearch->SetFont("Arial", 8, true);
    auto grip = [this](const char* name, std::int32_t cursor) {
        auto p = std::make_unique<platform::PlatformPanel>(PanelTop.get());
        platform::SetControlName(*p, name);
        p->SetColor(kGrey);
        p->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
        p->SetCursor(cursor);
        return p;
    };
    PanelSizeW = grip("PanelSizeW", platform::PlatformCursor::SizeWE);
    PanelSizeH = grip("PanelSizeH", platform::PlatformCursor::SizeNS);
    PanelSizeWH = grip("PanelSizeWH", platform::PlatformCursor::SizeWE);

    SetExpandable(false);
    FFontCharset = TsgLocalLanguageSettings().GetKeyboardLanguage() == "HEBREW" ? 177 : 1;
    SetTitle("  " + ui::Tr("Info"));
    sbSearch->SetCaption(ui::Tr("Search"));
    sbSearch->SetHint(ui::Tr("Search"));
    EditSearch->SetHint(" " + ui::Tr("Searching") + " ");
    OnRefresh.Clear();
    // Layout dereferences the panels and controls, so it can run only once they have all been
    // made.
    Layout();

    sbSearch->OnClick = [this] { sbSearchClick(); };
    FLife.Bind(EditSearch->OnChange, [this] { EditSearchChange(); });
    FLife.Bind(EditSearch->OnKeyUp, [this](std::int32_t key) {
        // Enter acts as the button does, so it also steps to the next match once the caption has
        // changed, and does nothing while the button is disabled.
        if (key == 13 && sbSearch->IsEnabled()) sbSearchClick();
    });
    const std::pair<platform::PlatformPanel*, std::pair<bool, bool>> grips[] = {
        {PanelSizeW.get(), {true, false}}, {PanelSizeH.get(), {false, true}}, {PanelSizeWH.get(), {true, true}}};
    for (const auto& [panel, axes] : grips) {
        // The handlers keep copies of the two flags, as the array they come from ends with the
        // constructor.
        const bool w = axes.first;
        const bool h = axes.second;
        panel->OnMouseDown = [this, w, h](platform::PlatformButton b, std::int32_t, std::int32_t) {
            if (b == platform::PlatformButton::Left) SizeMouseDown(w, h);
        };
        panel->OnMouseMove = [this](std::int32_t, std::int32_t) { SizeMouseMove(); };
        panel->OnMouseUp = [this](platform::PlatformButton, std::int32_t, std::int32_t) { SizeMouseUp(); };
    }
}

TfmInfo::~TfmInfo()
{
    FLife.End();
}

void TfmInfo::Layout()
{
    // With the initial 420 by 300, the right strip starts at 420 and is 326 high, and PanelTop
    // becomes 424 by 330: the grid, the search row of 26 and the strips of 4.
    const std::int32_t w = FClientWidth;
    Panel1->SetBounds(0, 0, w, FGridHeight);
    DicomFileInfoFrame1->SetBounds(0, 0, w, FGridHeight);
    PanelInstruments->SetBounds(0, FGridHeight, w, kInstrumentsHeight);
    sbSearch->SetBounds(2, 2, 70, 22);
    EditSearch->SetBounds(76, 2, std::max(w - 80, 40), 22);
    PanelSizeW->SetBounds(w, 0, kGrip, FGridHeight + kInstrumentsHeight);
    PanelSizeH->SetBounds(0, FGridHeight + kInstrumentsHeight, w, kGrip);
    PanelSizeWH->SetBounds(w, FGridHeight + kInstrumentsHeight, kGrip, kGrip);
    PanelTop->SetBounds(0, 0, w + kGrip, FGridHeight + kInstrumentsHeight + kGrip);
    // Called after the frame has its new bounds, since it sizes the grid from the frame's own
    // width and height.
    DicomFileInfoFrame1->FrameResize();
    Relayout();
}

void TfmInfo::ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table)
{
    // The returned text serves only as a sign of failure; the user sees the translated message
    // below instead.
    const std::string error = DicomFileInfoFrame1->ShowInfo(table);
    if (!error.empty()) {
        platform::PlatformDialogs::ShowMessage(this, GetCaption(), ui::Tr("Invalid_DICOM_file_ parameters") + "!",
                                               platform::PlatformMessageIcon::None);
        return;
    }
    // The frame colours its grid by the screen's depth when it fills it;
    // in this window the grid is white.
    DicomFileInfoFrame1->StrGr->SetColor(TDicomFileInfoFrame::kWhite);
    const std::int32_t column1 = DicomFileInfoFrame1->StrGr->GetColWidth(1);
    // The search field takes the width of the name column, which ShowInfo has just measured; this
    // lasts until the next Layout sets it from the window's width again.
    EditSearch->SetWidth(std::max(column1, 40));
}

void TfmInfo::ShowImageNotLoaded()
{
    // The grid shows only the current image's rows: this image has none.
    DicomFileInfoFrame1->Clear();
    // The grid is emptied before the box opens, because the box runs the event loop and the former
    // image's rows would stay in view behind it.
    platform::PlatformDialogs::ShowMessage(this, GetCaption(), kNotLoadedText, platform::PlatformMessageIcon::None);
}

void TfmInfo::ClearRows() { DicomFileInfoFrame1->Clear(); }

void TfmInfo::FormShow()
{
    const std::int32_t depth = platform::PlatformScreens::ActiveDepth();
    EditSearch->SetColor(depth == 24 || depth == 32 ? TDicomFileInfoFrame::kOrange : TDicomFileInfoFrame::kWhite);
    // Set around the refresh so that IsVisibleOrShowing already answers true to a handler that
    // fills only a visible window.
    FShowing = true;
    OnRefresh();
    FShowing = false;
    TfmToolsBasis::FormShow();
}

std::string TfmInfo::SearchText() const { return Trimmed(EditSearch->GetText()); }

void TfmInfo::EditSearchChange()
{
    sbSearch->SetCaption(ui::Tr("Search"));
    const std::string text = SearchText();
    // Blanks alone count as no text, and so does the word "searching" in any letter case.
    const bool enabled = !text.empty() && Upper(text) != "SEARCHING";
    sbSearch->SetEnabled(enabled);
    // The search runs at each change of the text, from the first row, because the caption was
    // reset above.
    if (enabled) sbSearchClick();
}

void TfmInfo::sbSearchClick()
{
    TDicomFileInfoFrame& frame = *DicomFileInfoFrame1;
    const std::string title = ui::Tr("Search");
    // The boxes run the program's event loop: the window may be closed in
    // one, and then nothing of it is touched after.
    const platform::Lifetime::Watcher alive = FLife.Watch();
    if (sbSearch->GetCaption() == title) {
        const std::string text = SearchText();
        if (frame.FindFirst(text)) {
            // The frame now remembers the row after the match, and the new caption makes the next
            // click go on from there.
            sbSearch->SetCaption(ui::Tr("Next"));
            return;
        }
        platform::PlatformDialogs::ShowMessage(this, title,
                                               ui::Tr("String") + " '" + text + "' " + ui::Tr("is_not_found") + "!",
                                               platform::PlatformMessageIcon::None);
        if (!alive.Alive()) return;
        EditSearch->SetFocus();
        return;
    }
    if (frame.FindNext()) return;
    platform::PlatformDialogs::ShowMessage(this, title, ui::Tr("End_of_file") + "!", platform::PlatformMessageIcon::None);
    if (!alive.Alive()) return;
    // The failed search has set the position back to 0, so this one wraps round. With matches in
    // rows 3 and 8, the clicks select 3, then 8, then show the box and select 3 again.
    frame.FindNext();
}

void TfmInfo::SizeMouseDown(bool width, bool height)
{
    // The position is read from the screen rather than from the event, because the strip being
    // dragged moves with each Layout.
    const platform::PlatformScreenPoint p = platform::PlatformCursorPosition::Get();
    if (width) {
        FSizingWidth = true;
        FLastX = p.X;
    }
    if (height) {
        FSizingHeight = true;
        FLastY = p.Y;
    }
}

void TfmInfo::SizeMouseMove()
{
    if (!FSizingWidth && !FSizingHeight) return;
    const platform::PlatformScreenPoint p = platform::PlatformCursorPosition::Get();
    FCurrentX = p.X;
    FCurrentY = p.Y;
    const platform::PlatformStringGrid& grid = *DicomFileInfoFrame1->StrGr;
    bool refusedX = false;
    bool refusedY = false;
    if (FSizingWidth) {
        std::int32_t dx = FCurrentX - FLastX;
        // Shrinking stops once the first column nearly fills the grid.
        if (dx < 0 && grid.GetColWidth(0) + kShrinkMargin - dx > grid.Width()) {
            // With a grid 420 wide and a first column of 100, a move of -310 is cut to 122 - 420 =
            // -298, which leaves a width of 122. A grid already below the limit gives 0, so it is
            // never widened by a shrinking move.
            dx = std::min(0, grid.GetColWidth(0) + kShrinkMargin - grid.Width());
            refusedX = true;
        }
        FClientWidth += dx;
        // Only the part applied is added, so after a refusal FLastX stays at the limit and the
        // window grows again only once the pointer has come back past it.
        FLastX += dx;
    }
    if (FSizingHeight) {
        std::int32_t dy = FCurrentY - FLastY;
        // The same rule for the height: one row and 5 more remain, 25 with rows of 20.
        if (dy < 0 && grid.GetDefaultRowHeight() + 5 - dy > grid.Height()) {
            dy = std::min(0, grid.GetDefaultRowHeight() + 5 - grid.Height());
            refusedY = true;
        }
        FGridHeight += dy;
        FLastY += dy;
    }
    Layout();
    // On the corner the cursor stays at the limit of a refused axis.
    if (FSizingWidth && FSizingHeight && (refusedX || refusedY))
        platform::MoveScreenCursor({refusedX ? FLastX : FCurrentX, refusedY ? FLastY : FCurrentY});
}

void TfmInfo::SizeMouseUp()
{
    // The size reached is kept; with both flags off, further mouse moves are ignored.
    FSizingWidth = false;
    FSizingHeight = false;
}
