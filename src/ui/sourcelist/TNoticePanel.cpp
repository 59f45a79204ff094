/*
 * Builds a label on a panel, so that the owner places, raises and shows the panel alone and the
 * text goes with it.
 */
#include "ui/sourcelist/TNoticePanel.h"

#include "platform/gui/PlatformForm.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// The text from the panel's top left.
constexpr std::int32_t kMargin = 12;

}  // namespace

TNoticePanel::TNoticePanel(platform::PlatformControl* parent, const char* panelName, const char* labelName)
    : FPanel(std::make_unique<platform::PlatformPanel>(parent))
{
    platform::SetControlName(*FPanel, panelName);
    FPanel->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FPanel->SetColor(kWhite);
    FLabel = std::make_unique<platform::PlatformLabel>(FPanel.get());
    platform::SetControlName(*FLabel, labelName);
    FLabel->SetFont("Arial", 9, false);
    FLabel->SetFontColor(kBlack);
    FLabel->SetBounds(kMargin, kMargin, 0, 0);
    FPanel->SetVisible(false);
}

// Leaves the visibility as it is: an empty text does not hide the panel, so the owner has to do
// that.
void TNoticePanel::SetText(const std::string& text) { FLabel->SetText(text); }
