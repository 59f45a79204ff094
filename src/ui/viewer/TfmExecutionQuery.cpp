/*
 * Builds a fixed-size question on top of the tool window base and turns each way of answering into
 * a modal result. The buttons, the keys and the title bar set the result directly, while FormClose
 * fills in No when the window closes without one. FormPaint picks one of two picture panels by the
 * screen's colour depth.
 */
#include "ui/viewer/TfmExecutionQuery.h"

#include "platform/gui/PlatformScreens.h"
#include "ui/viewer/UiTexts.h"

using platform::PlatformModalResult;

TfmExecutionQuery::TfmExecutionQuery()
{
    platform::SetControlName(*this, "fmExecutionQuery");
    SetExpandable(false);
    // Opens centred in the display area, as the program's other windows are
    // placed from it, not on the primary monitor.
    FCentreInDisplayArea = true;
    SetTitle(kTitle);
    SetColor(0xFFFFFF);
    PanelTop->SetBounds(0, 0, 553, 178);
    Panel1 = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*Panel1, "Panel1");
    Panel1->SetBounds(0, 0, 553, 178);
    Panel1->SetColor(0x6A240A);
    Panel1->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 1);
    Image1 = std::make_unique<platform::PlatformPanel>(Panel1.get());
    platform::SetControlName(*Image1, "Image1");
    Image1->SetBounds(0, 0, 173, 156);
    Image1->SetColor(0x643C28);
    // Both pictures start hidden; FormPaint shows the one that suits the screen.
    Image1->SetVisible(false);
    Image2 = std::make_unique<platform::PlatformPanel>(Panel1.get());
    platform::SetControlName(*Image2, "Image2");
    Image2->SetBounds(0, 0, 173, 156);
    Image2->SetColor(0x808080);
    Image2->SetVisible(false);
    Label1 = std::make_unique<platform::PlatformLabel>(Panel1.get());
    platform::SetControlName(*Label1, "Label1");
    Label1->SetFontColor(0xFFFFFF);
    Label1->SetBounds(190, 40, 340, 20);
    Label1->SetText(ui::Tr("Kaliport_OrveNIX_is_starting") + ".");
    Label2 = std::make_unique<platform::PlatformLabel>(Panel1.get());
    platform::SetControlName(*Label2, "Label2");
    Label2->SetFontColor(0xFFFFFF);
    Label2->SetBounds(190, 70, 340, 20);
    Label2->SetText(ui::Tr("Would_You_like_to_continue") + "?");
    btYes = std::make_unique<platform::PlatformToolButton>(Panel1.get());
    platform::SetControlName(*btYes, "btYes");
    // The buttons are 80 wide and start at 373 and 463, which leaves 10 pixels between them, to
    // the right and below.
    btYes->SetBounds(553 - 2 * 90, 178 - 40, 80, 30);
    btYes->SetCaption(ui::Tr("Yes"));
    btYes->SetFont("MS Sans Serif", 0, true);
    btNo = std::make_unique<platform::PlatformToolButton>(Panel1.get());
    platform::SetControlName(*btNo, "btNo");
    btNo->SetBounds(553 - 90, 178 - 40, 80, 30);
    btNo->SetCaption(ui::Tr("No"));
    btYes->OnClick = [this] { SetModalResult(PlatformModalResult::Yes); };
    btNo->OnClick = [this] { SetModalResult(PlatformModalResult::No); };
    // The title bar's Close answers No.
    sbClose->OnClick = [this] { SetModalResult(PlatformModalResult::No); };
    // The base constructor laid the window out around its default panel, so it is sized again for
    // the 553 x 178 one: 555 x 199 with the border and title bar.
    Relayout();
    // Called directly so that a picture is already chosen before the first paint event.
    FormPaint();
}

TfmExecutionQuery::~TfmExecutionQuery() = default;

void TfmExecutionQuery::FormClose()
{
    // An answer already given must survive the closing, so only an empty result becomes No, and
    // only while the window runs modally.
    if (IsModalRunning() && GetModalResult() == PlatformModalResult::None) SetModalResult(PlatformModalResult::No);
    TfmToolsBasis::FormClose();
}

void TfmExecutionQuery::FormKeyPress(std::int32_t character)
{
    if (character == 13) SetModalResult(PlatformModalResult::Yes);
    else if (character == 27) SetModalResult(PlatformModalResult::No);
}

void TfmExecutionQuery::FormPaint()
{
    // Depths of 24 and 32 show Image1 and others, such as 16, show Image2. Visibility is touched
    // only when it differs, so that painting does not itself keep changing the window.
    const std::int32_t depth = platform::PlatformScreens::ActiveDepth();
    const bool colour = depth == 24 || depth == 32;
    if (Image1->IsVisible() != colour) Image1->SetVisible(colour);
    if (Image2->IsVisible() == colour) Image2->SetVisible(!colour);
}
