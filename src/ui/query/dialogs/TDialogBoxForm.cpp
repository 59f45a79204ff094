/*
 * Shows a modal question with an OK button and an optional Cancel button, sized to its message and
 * centred on its owner or else on the primary monitor. The constructor builds the fixed layout;
 * Initialization must follow before the box is shown, as it sets the texts, the click handlers and
 * the final width. Whether Cancel is visible then decides which button is bold and which one the
 * keyboard presses. TabQuestionBoxes::Ask runs the whole sequence and reduces the outcome to Ok or
 * Cancel.
 */
#include "ui/query/dialogs/TDialogBoxForm.h"

#include <algorithm>

#include "platform/gui/PlatformScreens.h"

namespace {
constexpr std::uint32_t kBackground = 0x73482B;  // red 43, green 72, blue 115
// Full blue and green without red, in the same byte order as the background.
constexpr std::uint32_t kAqua = 0xFFFF00;
constexpr std::int32_t kClientWidth = 520;
constexpr std::int32_t kClientHeight = 101;
}  // namespace

TDialogBoxForm::TDialogBoxForm(platform::PlatformForm* owner) : FOwner(owner)
{
    platform::SetControlName(*this, "DialogBoxForm");
    SetKeyPreview(true);
    SetStayOnTop(true);
    SetColor(kBackground);
    SetWidth(kClientWidth);
    SetHeight(kClientHeight);
    // Two side strips of 20 and a middle of 480 make up the client width of 520; Initialization
    // keeps these proportions when the box widens.
    Image2 = std::make_unique<platform::PlatformPanel>(this);
    Image2->SetBounds(0, 0, 20, kClientHeight);
    Image3 = std::make_unique<platform::PlatformPanel>(this);
    Image3->SetBounds(kClientWidth - 20, 0, 20, kClientHeight);
    Image1 = std::make_unique<platform::PlatformPanel>(this);
    Image1->SetBounds(20, 0, kClientWidth - 40, kClientHeight);
    for (platform::PlatformPanel* p : {Image1.get(), Image2.get(), Image3.get()}) {
        p->SetColor(kBackground);
        p->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    }
    // Replaces the plain bevels that the loop has just given to all three panels.
    Image2->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Raised, 1);
    Image3->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Raised, 1);
    lblQuestion = std::make_unique<platform::PlatformLabel>(this);
    platform::SetControlName(*lblQuestion, "lblQuestion");
    lblQuestion->SetFont("Arial", 12, true);
    lblQuestion->SetFontColor(kAqua);
    lblQuestion->SetLeft(24);
    lblQuestion->SetTop(16);
    FProxyButtonOk = std::make_unique<platform::PlatformToolButton>(this);
    platform::SetControlName(*FProxyButtonOk, "FProxyButtonOk");
    FProxyButtonOk->SetBounds(16, 59, 90, 30);
    FProxyButtonCancel = std::make_unique<platform::PlatformToolButton>(this);
    platform::SetControlName(*FProxyButtonCancel, "FProxyButtonCancel");
    FProxyButtonCancel->SetBounds(112, 59, 90, 30);
    OnActivate = [this] { FormActivate(); };
    OnKeyPress = [this](std::int32_t c) { FormKeyPress(c); };
}

TDialogBoxForm::~TDialogBoxForm()
{
    // Both handlers capture this form, so they are cleared before its members go.
    OnActivate = nullptr;
    OnKeyPress = nullptr;
}

std::string TDialogBoxForm::Initialization(const std::string& message, const std::string& okText,
                                           const std::string& cancelText)
{
    // The ampersand makes the first letter of the text the button's access key.
    FProxyButtonOk->SetCaption("&" + okText);
    FProxyButtonCancel->SetCaption("&" + cancelText);
    FProxyButtonOk->OnClick = [this] { FProxyButtonOkClick(); };
    FProxyButtonCancel->OnClick = [this] { FProxyButtonCancelClick(); };
    lblQuestion->SetText(message);
    // The label has to take the size of its text before its width is read. The 48 added to it is
    // the left margin of 24 on both sides: a 500 wide message gives a box of 548, with the right
    // strip at 528.
    lblQuestion->AdjustSize();
    // A long message widens the box rather than being cut.
    const std::int32_t width = std::max(kClientWidth, lblQuestion->Width() + 48);
    SetWidth(width);
    Image1->SetWidth(width - 40);
    Image3->SetLeft(width - 20);
    // An empty text turns the question into a plain message. This must be settled before
    // FormActivate below, which tests the visibility.
    FProxyButtonCancel->SetVisible(!cancelText.empty());
    std::int32_t left = 0, top = 0, w = 0, h = 0;
    if (FOwner) {
        left = FOwner->Left();
        top = FOwner->Top();
        w = FOwner->Width();
        h = FOwner->Height();
    } else {
        const auto monitors = platform::PlatformScreens::Monitors();
        const std::int32_t primary = platform::PlatformScreens::PrimaryIndex();
        if (primary >= 0 && std::size_t(primary) < monitors.size()) {
            const platform::PlatformMonitor& m = monitors[std::size_t(primary)];
            left = m.Left;
            top = m.Top;
            w = m.Width;
            h = m.Height;
        }
    }
    // Uses the box's new width, so it has to follow SetWidth. An owner at 100 and 800 wide puts a
    // 520 wide box at 100 + 140 = 240.
    SetLeft(left + (w - Width()) / 2);
    SetTop(top + (h - Height()) / 2);
    FormActivate();
    return std::string();
}

// Exactly one of the two buttons is bold at a time.
void TDialogBoxForm::SetBold(bool okBold)
{
    FOkBold = okBold;
    FCancelBold = !okBold;
    FProxyButtonOk->SetFont("Arial", 10, FOkBold);
    FProxyButtonCancel->SetFont("Arial", 10, FCancelBold);
}

// Bold marks the button that FormKeyPress would click: Cancel if it is visible, otherwise OK.
void TDialogBoxForm::FormActivate() { SetBold(!FProxyButtonCancel->IsVisible()); }

void TDialogBoxForm::FormKeyPress(std::int32_t character)
{
    // 13 is Enter and 27 is Escape. Both do the same, so with Cancel visible even Enter declines,
    // and OK has to be chosen deliberately.
    if (character != 13 && character != 27) return;
    if (FProxyButtonCancel->IsVisible()) FProxyButtonCancel->Click();
    else FProxyButtonOk->Click();
}

std::int32_t TabQuestionBoxes::Ask(const std::string& message, const std::string& okText, const std::string& cancelText)
{
    TDialogBoxForm box(FOwner);
    box.Initialization(message, okText, cancelText);
    const std::int32_t result = box.ShowModal();
    // Any result other than Ok counts as Cancel, so callers have just two outcomes to handle.
    return result == platform::PlatformModalResult::Ok ? result : platform::PlatformModalResult::Cancel;
}
