/*
 * Builds a fixed-size strip of two labels above a gauge in its constructor and has no logic after
 * that: whoever shows progress works on the public controls directly.
 */
#include "ui/sourcelist/TPreselectFrameProgressBar.h"

#include "platform/gui/PlatformForm.h"
#include "widgets/TabWidgetServices.h"

namespace {
// The colours carry blue in the high byte and red in the low one, so 0x800000 is navy and 0x00FFFF
// is yellow.
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::uint32_t kNavy = 0x800000;
constexpr std::uint32_t kYellow = 0x00FFFF;
}  // namespace

TPreselectFrameProgressBar::TPreselectFrameProgressBar(platform::PlatformControl* parent)
    : platform::PlatformPanel(parent)
{
    platform::SetControlName(*this, "PreselectFrameProgressBar");
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    SetColor(kGrey);
    SetBounds(0, 0, kWidth, kHeight);

    Label1 = std::make_unique<platform::PlatformLabel>(this);
    platform::SetControlName(*Label1, "Label1");
    Label1->SetFont("Arial", 8, true);
    Label1->SetText(TabWidgetServices::Translate("Loading") + " :");
    Label1->SetLeft(4);
    Label1->SetTop(1);

    lblPatientName = std::make_unique<platform::PlatformLabel>(this);
    platform::SetControlName(*lblPatientName, "lblPatientName");
    lblPatientName->SetFont("Arial", 8, true);
    lblPatientName->SetFontColor(kNavy);
    // Needs the caption's font and text set first: a translated caption 50 wide puts the name at 4
    // + 50 + 4 = 58.
    lblPatientName->SetLeft(Label1->Left() + Label1->Width() + 4);
    lblPatientName->SetTop(1);

    ProgressBar = std::make_unique<platform::PlatformGauge>(this);
    platform::SetControlName(*ProgressBar, "ProgressBar");
    ProgressBar->SetColors(kNavy, kSilver);
    ProgressBar->SetFont("Arial", 8, true, kYellow);
    // 236 - 8 = 228 wide, which leaves 4 free on either side.
    ProgressBar->SetBounds(4, 16, kWidth - 8, 13);
}

TPreselectFrameProgressBar::~TPreselectFrameProgressBar() = default;
