/*
 * Shows the about box: a picture with logos, a version line and an Ok button, closed by a click on
 * the picture or by a key. The constructor builds the controls and looks for a picture file.
 * FormShow fills the plain picture if no file was loaded and centres the window over the
 * full-screen form; FormClose gives the picture's pixels back. FormPaint chooses between the
 * colour picture and the grey panel by screen depth.
 */
#include "ui/viewer/TfmAbout.h"

#include <filesystem>

#include "display/canvas/TabFullScreenForm.h"
#include "platform/gui/PlatformScreens.h"
#include "ui/viewer/TfmExecutionQuery.h"
#include "ui/viewer/UiTexts.h"

TfmAbout::TfmAbout(const std::string& folder)
{
    platform::SetControlName(*this, "fmAbout");
    SetExpandable(false);
    // FormShow places the window itself, so the base class is told not to centre it.
    FCentreOnFirstShow = false;
    btOk = std::make_unique<platform::PlatformToolButton>(PanelTop.get());
    platform::SetControlName(*btOk, "btOk");
    btOk->SetCaption(ui::Tr("Ok"));
    SetTitle(TfmExecutionQuery::kTitle);
    PanelTop->SetBounds(0, 0, 640, 549);
    Image1 = std::make_unique<platform::PlatformImageView>(PanelTop.get());
    platform::SetControlName(*Image1, "Image1");
    Image1->SetBounds(0, 0, 640, 480);
    Image2 = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*Image2, "Image2");
    Image2->SetBounds(0, 0, 640, 480);
    Image2->SetColor(kGrey);
    Image2->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 1);
    Image2->SetCaption("OrveNIX");
    Image3 = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*Image3, "Image3");
    Image3->SetBounds(16, 16, 64, 32);
    Image3->SetCaption("OrveNIX");
    Image4 = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*Image4, "Image4");
    Image4->SetBounds(560, 16, 64, 32);
    Image4->SetCaption("v. 5.55");
    lbVersion = std::make_unique<platform::PlatformLabel>(PanelTop.get());
    lbVersion->SetFontColor(0xFFFFFF);
    lbVersion->SetBounds(16, 500, 300, 20);
    lbVersion->SetText("OrveNIX v. 5.55 Unicode");
    // Places the button 12 pixels from the right and bottom edges of the 640 x 549 panel, at 551,
    // 510.
    btOk->SetBounds(640 - 77 - 12, 549 - 27 - 12, 77, 27);
    btOk->BringToFront();
    Image1->OnClick = [this] { btOkClick(); };
    Image2->OnClick = [this] { btOkClick(); };
    btOk->OnClick = [this] { btOkClick(); };

    // "About.jpg" of the folder replaces the colour picture; the logos go.
    const std::filesystem::path dir = folder.empty() ? std::filesystem::current_path() : std::filesystem::path(folder);
    const std::string file = (dir / "About.jpg").string();
    std::error_code ec;
    // Both tests must pass: a file that exists but cannot be loaded leaves the plain picture and
    // the logos in use.
    if (std::filesystem::is_regular_file(file, ec) && platform::LoadPictureFile(*Image1, file)) {
        FAboutFile = true;
        Image3->SetVisible(false);
        Image4->SetVisible(false);
    }
    Relayout();
    FormPaint();
}

TfmAbout::~TfmAbout() = default;

// Keeps the 640 x 480 fill only while the window is shown; shrinking it to 1 x 1 lets the memory
// go. A picture loaded from the file is left alone, as the fill would overwrite it.
void TfmAbout::HoldPlainPicture(bool hold)
{
    if (FAboutFile) return;
    if (!hold) {
        Image1->SetImageSize(1, 1);
        return;
    }
    Image1->SetImageSize(640, 480);
    Image1->Fill(kPicture);
}

void TfmAbout::FormShow()
{
    // Filled before the base class shows the window, so the picture is ready for the first paint.
    HoldPlainPicture(true);
    TfmToolsBasis::FormShow();
    FShown = true;
    const std::int32_t areaTop = FullScreenForm ? FullScreenForm->GetTop() : 0;
    const std::int32_t areaHeight = FullScreenForm ? FullScreenForm->GetHeight() : 0;
    const std::int32_t areaLeft = FullScreenForm ? FullScreenForm->GetLeft() : 0;
    const std::int32_t areaWidth = FullScreenForm ? FullScreenForm->GetWidth() : 0;
    // Half of the spare room goes on each side: in an area 1080 high starting at 0, a height of
    // 549 gives top 265. Without a full-screen form the area counts as 0 in place and size.
    SetTop(areaTop + (areaHeight - Height()) / 2);
    SetLeft(areaLeft + (areaWidth - Width()) / 2);
    // An area lower than the window: its title bar stays on the screen.
    KeepTitleBarOnScreen();
    FormPaint();
}

void TfmAbout::FormClose()
{
    TfmToolsBasis::FormClose();
    FShown = false;
    HoldPlainPicture(false);
}

void TfmAbout::FormDeactivate()
{
    TfmToolsBasis::FormDeactivate();
    // Kept in front while shown, but never over another window's modal run
    // (the logon window of the same start).
    if (FShown && IsVisible() && !(AnyModalRunning() && !IsModalRunning())) Activate();
}

void TfmAbout::FormKeyPress(std::int32_t character)
{
    // Enter, Escape and Space act as the Ok button.
    if (character == 13 || character == 27 || character == 32) btOkClick();
}

void TfmAbout::btOkClick() { Close(); }

// Depths 24 and 32 show the picture; any other, such as 16, shows the grey panel. Each property is
// set only when it differs, so a repaint that finds all in order changes nothing and cannot set
// off another.
void TfmAbout::FormPaint()
{
    const std::int32_t depth = platform::PlatformScreens::ActiveDepth();
    const bool colour = depth == 24 || depth == 32;
    if (Image1->IsVisible() != colour) Image1->SetVisible(colour);
    if (Image2->IsVisible() == colour) Image2->SetVisible(!colour);
    const std::uint32_t background = colour ? kBackground : kGrey;
    if (GetColor() != background) SetColor(background);
    if (PanelTop->GetColor() != background) PanelTop->SetColor(background);
}
