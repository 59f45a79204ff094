/*
 * Draws a small picture of a viewport layout whose cells can be chosen with the mouse. SetLayout
 * places four cells for a layout type and shows those the slot text marks. The mouse events arrive
 * at the body: PointerMoved lights the cell under the pointer, and Clicked reports the lit cell
 * through OnSelect. The cell colour is therefore the state the two share, and black means not
 * chosen.
 */
#include "ui/patientlist/TabProxyButtonsPanel.h"

#include "platform/gui/PlatformListControls.h"
#include "ui/patientlist/TabListColours.h"

using platform::PlatformBevel;
using platform::PlatformPanel;

namespace {

// Height comes before width here, the other way round from SetBounds.
std::unique_ptr<PlatformPanel> MakePanel(platform::PlatformControl* owner, std::int32_t height, std::int32_t width,
                                         std::uint32_t colour, std::uint32_t fontColour)
{
    auto panel = std::make_unique<PlatformPanel>(owner);
    panel->SetBevels(PlatformBevel::None, PlatformBevel::None, 0);
    panel->SetCaption("");
    panel->SetBounds(0, 0, width, height);
    panel->SetColor(colour);
    panel->SetFontColor(fontColour);
    return panel;
}

}  // namespace

TabProxyButtonsPanel::TabProxyButtonsPanel(platform::PlatformControl* owner)
{
    FBody = MakePanel(owner, 80, 60, list_colours::kDesktop, list_colours::kWhite);
    FBody->SetVisible(false);
    FTitle = MakePanel(FBody.get(), 20, 60, list_colours::kSilver, list_colours::kBlack);
    FTitle->SetBevels(PlatformBevel::None, PlatformBevel::Lowered, 1);
    FTitleLabel = std::make_unique<platform::PlatformLabel>(FTitle.get());
    FTitleLabel->SetAutoSize(false);
    FTitleLabel->SetBounds(1, 1, 58, 18);
    FTitleLabel->SetFont("Arial", 10, false);
    FTitleLabel->SetFontColor(list_colours::kBlack);
    FTitleLabel->SetBackground(list_colours::Accent());
    FTitleLabel->SetAlignment(platform::PlatformAlign::Center);
    for (std::size_t i = 0; i < FCells.size(); ++i) {
        FCells[i] = MakePanel(FBody.get(), 10, 10, list_colours::kBlack, list_colours::kWhite);
        platform::PlatformSetEnabled(*FCells[i], false);
        // The pointer over a cell moves and clicks the body, which lights
        // and chooses the cells.
        platform::PlatformSetMouseTransparent(*FCells[i], true);
    }
    platform::PlatformSetMouseTracking(*FBody, true);
    FBody->OnMouseMove = [this](std::int32_t x, std::int32_t y) { PointerMoved(x, y); };
    FBody->OnClick = [this] { Clicked(); };
}

TabProxyButtonsPanel::~TabProxyButtonsPanel()
{
    OnSelect = nullptr;
    // Children are destroyed before the panels they lie on: cells and label first, then the title,
    // and the body last.
    for (auto& cell : FCells) cell.reset();
    FTitleLabel.reset();
    FTitle.reset();
    FBody.reset();
}

void TabProxyButtonsPanel::SetCaption(const std::string& utf8) { FTitleLabel->SetText(utf8); }

void TabProxyButtonsPanel::SetLayout(std::int32_t type, const std::string& slots)
{
    FSlots = slots;
    const std::int32_t t = FTitle->Height();
    const std::int32_t w = FBody->Width();
    const std::int32_t h = FBody->Height();
    auto rows = [&](std::int32_t n) {
        // With the starting size of 60 by 80 and a title of 20, two rows get (80 - 20 - 5) / 2 =
        // 27 pixels each, at tops 23 and 51. All four cells are placed whatever n is; those beyond
        // n land outside the body and rely on the slot text to stay hidden.
        const std::int32_t ch = (h - t - 5) / n;
        for (std::int32_t i = 0; i < 4; ++i) FCells[std::size_t(i)]->SetBounds(2, t + 3 + i * (ch + 1), w - 4, ch);
    };
    auto columns = [&](std::int32_t n) {
        const std::int32_t cw = (w - 5) / n;
        for (std::int32_t i = 0; i < 4; ++i) FCells[std::size_t(i)]->SetBounds(2 + i * (cw + 1), t + 3, cw, h - t - 5);
    };
    auto grid = [&] {
        const std::int32_t cw = (w - 5) / 2;
        const std::int32_t ch = (h - t - 5) / 2;
        for (std::int32_t i = 0; i < 4; ++i)
            FCells[std::size_t(i)]->SetBounds(2 + (i % 2) * (cw + 1), t + 3 + (i / 2) * (ch + 1), cw, ch);
    };
    switch (type) {
    case 0: rows(1); break;
    case 1: columns(2); break;
    case 2: rows(2); break;
    case 3: columns(3); break;
    case 4: case 7: grid(); break;
    case 5: rows(3); break;
    case 6: columns(4); break;
    case 8: rows(4); break;
    default: break;
    }
    // A cell still lit from the previous layout would count as chosen in Clicked, so the colours
    // are reset along with the places.
    if (type >= 0 && type <= 8)
        for (auto& cell : FCells) cell->SetColor(list_colours::kBlack);
    // The body is hidden while its cells change and stays hidden when no slot is on.
    FBody->SetVisible(false);
    if (FSlots == "0000") return;
    for (std::size_t i = 0; i < FCells.size(); ++i) {
        // Slots missing from a short text count as off.
        const bool on = i < FSlots.size() && FSlots[i] >= '1' && FSlots[i] <= '9';
        FCells[i]->SetVisible(on);
    }
    FBody->SetVisible(true);
}

void TabProxyButtonsPanel::PointerMoved(std::int32_t x, std::int32_t y)
{
    for (auto& cell : FCells) {
        // The comparisons are strict, so a cell's left and top edge pixels do not light it. Hidden
        // cells are skipped because they still have bounds.
        const bool inside = cell->IsVisible() && cell->Left() < x && x < cell->Left() + cell->Width() && cell->Top() < y &&
                            y < cell->Top() + cell->Height();
        cell->SetColor(inside ? list_colours::kGray : list_colours::kBlack);
    }
}

void TabProxyButtonsPanel::Clicked()
{
    for (std::size_t i = 0; i < FCells.size(); ++i) {
        // A click chooses what the last pointer move lit, so a click straight after SetLayout,
        // with no move between, reports nothing.
        if (FCells[i]->IsVisible() && FCells[i]->GetColor() != list_colours::kBlack) {
            // Cells are reported from 1, along with the title text. The loop ends right after the
            // call, so no cell is read again once the handler has run.
            if (OnSelect) OnSelect(FTitleLabel->GetText(), std::int32_t(i) + 1);
            return;
        }
    }
}
