/*
 * Arranges one viewport: a title bar with three texts and buttons above a grid of canvases, plus
 * an optional info panel. Size and grid changes pass through LayoutCanvases, while changes of
 * text, charset or width end in LayoutTitle. Titles are kept as raw text and converted whenever
 * they are shown, so a new charset can be applied to them later. Clicks leave through callbacks.
 * The language table is shared by all managers and has to be set before one is constructed,
 * because the constructor already translates its hints.
 */
#include "display/canvas/TabCanvasManagerBasis.h"

#include <algorithm>

#include "platform/gui/PlatformScreens.h"
#include "platform/Utf16Text.h"
#include "records/patients/TabConvertCharSet.h"
#include "records/runtime/TvsLanguages.h"
#include "widgets/TabInfoPanelOrveNixPackage.h"

using platform::PlatformBevel;

namespace {

// Not owned, so it must outlive the managers that use it. While it is null, Translate falls back
// to the text derived from the key.
const TvsLanguages* gLanguages = nullptr;

using platform::Utf16ToUtf8;

constexpr std::int32_t kTitleHeight = 21;

}  // namespace

void TabCanvasManagerBasis::SetLanguages(const TvsLanguages* languages) { gLanguages = languages; }

std::string TabCanvasManagerBasis::Translate(const std::string& key)
{
    return Utf16ToUtf8(gLanguages ? gLanguages->Translate(key) : TvsLanguages::KeyToText(key));
}

TabCanvasManagerBasis::TabCanvasManagerBasis(platform::PlatformControl* owner, const std::string& folder)
{
    FPanel = std::make_unique<platform::PlatformPanel>(owner);
    FPanel->SetColor(0x000000);
    FPanel->SetBevels(PlatformBevel::None, PlatformBevel::None, 2);
    FPanel->SetVisible(false);

    FTitleBar = std::make_unique<platform::PlatformPanel>(FPanel.get());
    FTitleBar->SetBounds(0, 0, FPanel->Width(), kTitleHeight);
    FTitleBar->SetColor(0x000000);
    FTitleBar->SetBevels(PlatformBevel::None, PlatformBevel::None, 1);
    FTitleBar->SetFontColor(0xFFFFFF);

    for (auto* sep : {&FSeparator1, &FSeparator2}) {
        *sep = std::make_unique<platform::PlatformPanel>(FTitleBar.get());
        (*sep)->SetColor(0x000000);
        (*sep)->SetBevels(PlatformBevel::None, PlatformBevel::Raised, 2);
        (*sep)->SetBounds(0, 1, 4, kTitleHeight - 2);
    }
    FTitle1 = std::make_unique<platform::PlatformLabel>(FTitleBar.get());
    FTitle1->SetFont("Ariel", 8, true);
    FTitle2 = std::make_unique<platform::PlatformLabel>(FTitleBar.get());
    FTitle2->SetFont("Ariel", 8, false);
    FTitle3 = std::make_unique<platform::PlatformLabel>(FTitleBar.get());
    FTitle3->SetFont("Ariel", 8, true);
    FTitle3->SetAlignment(platform::PlatformAlign::Center);

    FCloseButton = std::make_unique<platform::PlatformSpeedButton>(FTitleBar.get());
    // The top is (21 - 17) / 2 = 2, which centres the button in the bar.
    FCloseButton->SetBounds(0, (kTitleHeight - 17) / 2, 17, 17);
    FCloseButton->SetGlyph("GLYPH_CLOSE_LIT");
    FCloseButton->SetHint(std::string(" ").append(Translate("Close")).append(" "));
    FCloseButton->OnClick = [this] {
        if (OnClose) OnClose(FSlot);
    };

    FInfoPanel = std::make_unique<TabInfoPanelOrveNixPackage>(FPanel.get(), gLanguages, folder);
    // The panel object exists either way, but the button only if there is something to show; later
    // code therefore tests FInfoButton before using it.
    if (FInfoPanel->IsConfigured()) {
        FInfoButton = std::make_unique<platform::PlatformSpeedButton>(FTitleBar.get());
        FInfoButton->SetBounds(0, (kTitleHeight - 17) / 2, 17, 17);
        FInfoButton->SetGlyph("GLYPH_INFO_LIT");
        FInfoButton->SetHint(std::string(" ").append(Translate("Info")).append(" "));
        FInfoButton->OnClick = [this] { ToggleInfoPanel(); };
    }
    // Sets the inactive colours on the bar and the labels, so it has to follow their creation.
    SetActive(false);
}

TabCanvasManagerBasis::~TabCanvasManagerBasis()
{
    // The controls on the title bar go before the bar, and the bar before the panel that carries
    // it.
    FInfoButton.reset();
    FInfoPanel.reset();
    FCloseButton.reset();
    FSeparator1.reset();
    FSeparator2.reset();
    FTitle1.reset();
    FTitle2.reset();
    FTitle3.reset();
    FTitleBar.reset();
    FPanel.reset();
}

// The request flag is changed along with the visibility, so that the panel also knows what the
// user asked for.
void TabCanvasManagerBasis::ToggleInfoPanel()
{
    if (FInfoPanel->IsVisible()) {
        FInfoPanel->SetShowRequested(false);
        FInfoPanel->Hide();
    } else {
        FInfoPanel->SetShowRequested(true);
        FInfoPanel->Show();
    }
}

void TabCanvasManagerBasis::SetWidth(std::int32_t w)
{
    FPanel->SetWidth(w);
    FTitleBar->SetWidth(w);
    LayoutCanvases();
    // Placed from the right edge: for a width of 500 the close button is at 482 and the info
    // button, which is placed from it, at 464.
    FCloseButton->SetLeft(FPanel->Width() - FCloseButton->Width() - 1);
    if (FInfoButton) FInfoButton->SetLeft(FCloseButton->Left() - FInfoButton->Width() - 1);
    LayoutTitle();
}

void TabCanvasManagerBasis::SetHeight(std::int32_t h)
{
    FPanel->SetHeight(h);
    LayoutCanvases();
    FInfoPanel->PlaceTopRight();
}

// Fills the grid row by row with canvases of equal size, one pixel apart. Pixels left over from
// the division widen some of the gaps instead of the canvases.
void TabCanvasManagerBasis::LayoutCanvases()
{
    // At least one row and column, so the divisions below cannot be by zero.
    const std::int32_t columns = std::max(FGridColumns, 1), rows = std::max(FGridRows, 1);
    const std::int32_t spaceW = FPanel->Width() - columns;
    const std::int32_t w = spaceW / columns;
    const std::int32_t remW = spaceW - w * columns;
    std::int32_t top = FTitleBar->Height() + 1;
    const std::int32_t spaceH = FPanel->Height() - top - rows - FBottomReserve;
    const std::int32_t h = spaceH / rows;
    const std::int32_t remH = spaceH - h * rows;
    std::int32_t left = 0, c = 0, extraRow = 1, extraCol = 1;
    // The grid may have more cells than there are canvases, and canvases beyond the grid keep
    // their old place.
    const std::int32_t count = std::min<std::int32_t>(rows * columns, std::int32_t(FCanvases.size()));
    for (std::int32_t k = 0; k < count; ++k) {
        if (c == columns) {
            c = 0;
            left = 0;
            top += h + 1;
            extraCol = 1;
            if (remH - extraRow > 0) {
                ++top;
                ++extraRow;
            }
        }
        TabCanvasProcess* canvas = FCanvases[std::size_t(k)].get();
        canvas->SetTop(top);
        canvas->SetLeft(left);
        canvas->SetWidth(w);
        canvas->SetHeight(h);
        ++c;
        left += w + 1;
        // The counter starts at 1, so a remainder of r widens r - 1 gaps. Width 1001 with 3
        // columns gives w = 332 and remainder 2, and the canvases start at 0, 334 and 667.
        if (remW - extraCol > 0) {
            ++left;
            ++extraCol;
        }
    }
}

void TabCanvasManagerBasis::SetGrid(std::int32_t rows, std::int32_t columns, std::int32_t shown)
{
    FGridRows = rows;
    FGridColumns = columns;
    // The new row and column counts must be stored first, as the layout reads them from the
    // fields.
    LayoutCanvases();
    ShowCanvases(shown);
}

void TabCanvasManagerBasis::ShowCanvases(std::int32_t n)
{
    // Shows the first n canvases and hides the others; n = 0 hides them all.
    for (std::size_t i = 0; i < FCanvases.size(); ++i) FCanvases[i]->SetVisible(std::int32_t(i) < n);
}

void TabCanvasManagerBasis::SetActive(bool active)
{
    FActive = active;
    if (active) {
        // Displays below 24 bits use plain silver in place of the active colour.
        const std::uint32_t v = platform::PlatformScreens::ActiveDepth() >= 24 ? kActiveColour : kSilver;
        FTitleBar->SetColor(v);
        FTitleBar->SetFontColor(0x000000);
        FTitle1->SetFontColor(0x000000);
        FTitle1->SetBackground(v);
        // The third title has text and background swapped against the other two, which sets it off
        // as a block.
        FTitle3->SetBackground(0x000000);
        FTitle3->SetFontColor(v);
        FTitle2->SetFontColor(0x000000);
        FTitle2->SetBackground(v);
    } else {
        FTitleBar->SetColor(kSilver);
        FTitleBar->SetFontColor(kGrey);
        FTitle1->SetFontColor(0xFFFFFF);
        FTitle1->SetBackground(kSilver);
        FTitle3->SetBackground(kGrey);
        FTitle3->SetFontColor(kSilver);
        FTitle2->SetFontColor(0xFFFFFF);
        FTitle2->SetBackground(kSilver);
        // Losing the active state also removes every canvas frame; becoming active does not put
        // one back.
        for (auto& c : FCanvases) c->SetFramed(false);
    }
}

void TabCanvasManagerBasis::SetFontCharset(const std::string& term)
{
    FFontCharset = TabConvertCharSet().FontCharsetOf(term);
    // Stored before ShowTitles, which converts the raw titles by this term.
    FCharsetTerm = term;
    FInfoPanel->SetCharset(term);
    ShowTitles();
}

void TabCanvasManagerBasis::SetTitle(const std::string& text1, const std::string& text2, const std::string& text3)
{
    FRawTitles = {text1, text2, text3};
    ShowTitles();
}

void TabCanvasManagerBasis::ShowTitles()
{
    TabConvertCharSet convert;
    std::string texts[3];
    for (int i = 0; i < 3; ++i) texts[i] = convert.ToUnicode(FRawTitles[std::size_t(i)], FCharsetTerm);
    FTitle1->SetText(texts[0]);
    FTitle2->SetText(texts[1]);
    // Auto-size is switched on to fit the label to its text, then off so that 6 pixels can be
    // added; as the text is centred, that leaves about 3 on each side.
    FTitle3->SetAutoSize(true);
    FTitle3->SetText(texts[2]);
    FTitle3->SetAutoSize(false);
    FTitle3->SetWidth(FTitle3->Width() + 6);
    const std::string hint = texts[0] + " / " + texts[1] + " / " + texts[2];
    FTitle1->SetHint(hint);
    FTitle2->SetHint(hint);
    FTitle3->SetHint(hint);
    LayoutTitle();
}

void TabCanvasManagerBasis::LayoutTitle()
{
    const std::int32_t th = FTitleBar->Height();
    FTitle1->SetTop((th - FTitle1->Height()) / 2);
    FTitle2->SetTop(FTitle1->Top());
    FTitle3->SetTop((th - FTitle3->Height()) / 2);
    // The 8 stands for four gaps of 2 pixels, one on each side of both separators.
    const std::int32_t sum = FTitle1->Width() + FTitle2->Width() + FTitle3->Width() + FSeparator1->Width() +
                             FSeparator2->Width() + 8;
    // Titles of 100, 80 and 40 with separators of 4 make 236; in a bar of 500 they start at 132
    // and end at 368. Texts too long for the bar start at 2 and run off to the right.
    FTitle1->SetLeft(std::max((FTitleBar->Width() - sum) / 2, 2));
    const std::int32_t right1 = FTitle1->Left() + FTitle1->Width();
    FSeparator1->SetLeft(right1 + 2);
    FTitle2->SetLeft(right1 + FSeparator1->Width() + 4);
    const std::int32_t right2 = FTitle2->Left() + FTitle2->Width();
    FSeparator2->SetLeft(right2 + 2);
    FTitle3->SetLeft(right2 + FSeparator2->Width() + 4);
    // The buttons stay on top of long texts.
    FCloseButton->BringToFront();
    if (FInfoButton) FInfoButton->BringToFront();
}

void TabCanvasManagerBasis::FillInfoPanel(const TabSeriesContainerNode* series)
{
    if (!FInfoPanel->IsConfigured()) return;
    FInfoPanel->FillFromSeries(series);
    FInfoPanel->Show();
}

void TabCanvasManagerBasis::CanvasActivated(std::int32_t index)
{
    // OnActivated comes first, so a viewport that was inactive can be made active before the click
    // itself is handled. FActive is not changed here; that is left to SetActive.
    if (!FActive && OnActivated) OnActivated();
    if (OnCanvasClick) OnCanvasClick(index);
    AfterCanvasClick();
}
