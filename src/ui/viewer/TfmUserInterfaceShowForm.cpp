/*
 * Builds the tool strip in its constructor, then places it and ties its toggles to the tool
 * windows in Bind. A click either fires one of the form's events, opens a chooser, the help menu
 * or the About window, or shows a dialog first and fires the event afterwards. Bind works from the
 * window pointers stored by SetWindows, so SetWindows has to run before it. The panel widths fixed
 * here and in Bind feed FormShow, which gives the title the room left between the two button
 * groups.
 */
#include "ui/viewer/TfmUserInterfaceShowForm.h"

#include "display/canvas/TabFullScreenForm.h"
#include "platform/gui/PlatformApplication.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformScreens.h"
#include "ui/viewer/TfmAbout.h"
#include "ui/viewer/TfmCanvasViewStatusForm.h"
#include "ui/viewer/TfmMatrixForm.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/TppmFrame.h"
#include "ui/viewer/UiTexts.h"

using platform::PlatformToolButton;

TfmUserInterfaceShowForm::TfmUserInterfaceShowForm()
{
    platform::SetControlName(*this, "fmUserInterfaceShowForm");
    SetCaption("9");
    SetLeftToRight();
    SetColor(0);
    // A starting size only; Bind replaces position and width with those of the full-screen form.
    SetBounds(0, 0, 965, kHeight);
    Panel1 = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*Panel1, "Panel1");
    Panel1->SetColor(0xC0C0C0);
    Panel1->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Raised, 1);

    // One row per button: the address of the member that will own it, then its control name, left
    // edge, group number, translated hint and glyph name.
    struct Spec {
        std::unique_ptr<PlatformToolButton>* button;
        const char* name;
        std::int32_t x;
        std::int32_t group;
        std::string hint;
        const char* glyph;
    };
    // Hints are translated while this table is built, so the language table must be set before the
    // form is created. With no table the layout button's hint reads "One/two screens", because
    // each key then falls back to its own text with blanks for underscores.
    const Spec specs[] = {
        {&tbSelectPatient, "tbSelectPatient", 1, 0, ui::Tr("Select_Patient"), "GLYPH_TB_SELECT_PATIENT"},
        {&tbLocationPackages, "tbLocationPackages", 39, 0, ui::Tr("One") + "/" + ui::Tr("two_screens"), "GLYPH_TB_LAYOUT"},
        {&tbMatrix, "tbMatrix", 71, 0, ui::Tr("Image_Matrix"), "GLYPH_TB_MATRIX"},
        {&tbLink, "tbLink", 103, 1, ui::Tr("Link"), "GLYPH_TB_LINK"},
        {&tbMPR, "tbMPR", 135, 1, ui::Tr("MPR_Algorithm"), "GLYPH_TB_MPR"},
        {&tbStackNavigator, "tbStackNavigator", 171, 2, ui::Tr("Stack_Navigator"), "GLYPH_TB_STACK_NAVIGATOR"},
        {&tbMove, "tbMove", 203, 0, ui::Tr("Pan"), "GLYPH_TB_MOVE"},
        {&tbMeasurement, "tbMeasurement", 235, 3, ui::Tr("Measurement"), "GLYPH_TB_MEASUREMENT"},
        {&tbWindowLevel, "tbWindowLevel", 267, 4, ui::Tr("WindowLevel"), "GLYPH_TB_WINDOW_LEVEL"},
        {&tbZoom, "tbZoom", 299, 5, ui::Tr("Zoom"), "GLYPH_TB_ZOOM"},
        {&tbMagnifier, "tbMagnifier", 331, 6, ui::Tr("Magnifier"), "GLYPH_TB_MAGNIFIER"},
        {&tbRotation, "tbRotation", 363, 7, ui::Tr("Rotation"), "GLYPH_TB_ROTATION"},
        {&sbLoco, "sbLoco", 395, 0, ui::Tr("Localizer"), "GLYPH_TB_LOCALIZER"},
        {&tbLocalizer, "tbLocalizer", 395, 8, ui::Tr("Localizer"), "GLYPH_TB_LOCALIZER"},
        {&tbInvert, "tbInvert", 427, 9, ui::Tr("Invert"), "GLYPH_TB_INVERT"},
        {&tbSynchronize, "tbSynchronize", 459, 10, ui::Tr("Synchronize"), "GLYPH_TB_SYNCHRONIZE"},
        {&tbReset, "tbReset", 491, 0, ui::Tr("Reset"), "GLYPH_TB_RESET"},
        {&tbCinemator, "tbCinemator", 527, 11, ui::Tr("Cinema"), "GLYPH_TB_CINEMA"},
        {&tbSaveToClip, "tbSaveToClip", 563, 0, ui::Tr("Save_to_Clipboard"), "GLYPH_TB_SAVE_TO_CLIPBOARD"},
        {&tbSaveToFile, "tbSaveToFile", 595, 0, ui::Tr("Save_to_File") + " (*.JPG)", "GLYPH_TB_SAVE_TO_FILE"},
        {&sbInfo, "sbInfo", 627, 1, std::string(), "GLYPH_TB_INFO"},
        {&tbLumeda, "tbLumeda", 660, 1, ui::Tr("Lung_CAD_objects"), "GLYPH_TB_LUNG_CAD"},
        {&tbMPRAlgorithm, "tbMPRAlgorithm", 693, 1, ui::Tr("MPR_Algotithm"), "GLYPH_TB_MPR_ALGORITHM"},
    };
    // Each button is created as a child of Panel1 and then moved into its member, so the members
    // can be used directly once the loop has ended.
    for (const Spec& s : specs) {
        auto b = std::make_unique<PlatformToolButton>(Panel1.get());
        platform::SetControlName(*b, s.name);
        b->SetBounds(s.x, 1, 32, 32);
        // The buttons whose IsDown state is read by the handlers below (link, invert, synchronize,
        // lung CAD) all have a non-zero group.
        b->SetGroup(s.group);
        if (!s.hint.empty()) b->SetHint(s.hint);
        b->SetGlyph(s.glyph);
        *s.button = std::move(b);
    }
    // tbLocalizer has the same left edge as sbLoco, 395. Hiding and disabling it leaves sbLoco as
    // the localizer button the user can reach.
    tbLocalizer->SetVisible(false);
    tbLocalizer->SetEnabled(false);
    tbSaveToClip->SetEnabled(false);
    tbMPRAlgorithm->SetVisible(false);
    // The last visible button starts at 660 and ends at 692. The one at 693 is hidden, so the
    // panel stops 2 pixels past its left edge, at 695.
    Panel1->SetBounds(0, 0, 693 + 2, kHeight);
    std::unique_ptr<platform::PlatformPanel>* bevels[] = {&Bevel1, &Bevel2, &Bevel3, &Bevel4};
    // Each 2-pixel divider sits in a gap between 32-pixel buttons. For example, tbMPR covers 135
    // to 166 and tbStackNavigator starts at 171, so the divider at 168 touches neither.
    const std::int32_t bevelX[] = {35, 168, 524, 560};
    for (int i = 0; i < 4; ++i) {
        *bevels[i] = std::make_unique<platform::PlatformPanel>(Panel1.get());
        (*bevels[i])->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Lowered, 1);
        (*bevels[i])->SetColor(0xC0C0C0);
        (*bevels[i])->SetBounds(bevelX[i], 2, 2, 31);
    }

    PanelTitle = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*PanelTitle, "PanelTitle");
    PanelTitle->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 1);
    // Two title plates with the same caption lie on top of each other, one coloured and one grey;
    // Bind shows exactly one of them.
    ImageColor = std::make_unique<platform::PlatformPanel>(PanelTitle.get());
    platform::SetControlName(*ImageColor, "ImageColor");
    ImageColor->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 1);
    ImageColor->SetColor(kTitleColour);
    ImageColor->SetCaption("Kaliport OrveNIX");
    ImageMonochrome = std::make_unique<platform::PlatformPanel>(PanelTitle.get());
    platform::SetControlName(*ImageMonochrome, "ImageMonochrome");
    ImageMonochrome->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 1);
    ImageMonochrome->SetColor(kTitleGrey);
    ImageMonochrome->SetCaption("Kaliport OrveNIX");

    Panel5 = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*Panel5, "Panel5");
    Panel5->SetColor(0xC0C0C0);
    sbMinimize = std::make_unique<PlatformToolButton>(Panel5.get());
    platform::SetControlName(*sbMinimize, "sbMinimize");
    sbMinimize->SetHint(ui::Tr("Minimize"));
    sbMinimize->SetCaption("_");
    sbMinimize->SetBounds(2, 1, 17, 17);
    sbClose = std::make_unique<PlatformToolButton>(Panel5.get());
    platform::SetControlName(*sbClose, "sbClose");
    sbClose->SetHint(ui::Tr("Close"));
    sbClose->SetCaption("X");
    sbClose->SetBounds(20, 1, 17, 17);
    sbHelp = std::make_unique<PlatformToolButton>(Panel5.get());
    platform::SetControlName(*sbHelp, "sbHelp");
    sbHelp->SetHint(ui::Tr("Help"));
    sbHelp->SetCaption("?");
    sbHelp->SetBounds(2, 18, 35, 17);
    // The three small buttons end at x 37 and y 35, inside this 39 by 37 panel. The left edge of
    // 926 suits the starting width of 965 and is recomputed in Bind.
    Panel5->SetBounds(965 - 39, 0, 39, kHeight);

    mTopics = ppmHelp.AddItem("mTopics");
    mTopics->SetCaption(ui::Tr("Topics"));
    ppmHelp.AddSeparator();
    mAbout = ppmHelp.AddItem("mAbout");
    mAbout->SetCaption(ui::Tr("About"));

    // Toggles pass their own IsDown state, whereas the pop-up menu items pass the opposite of
    // their tick. The tool-window buttons get no handler here because Bind hands them to their
    // windows.
    tbSelectPatient->OnClick = [this] { OnSelectPatient(); };
    tbLocationPackages->OnClick = [this] { tbLocationPackagesClick(); };
    tbMatrix->OnClick = [this] { tbMatrixClick(); };
    tbLink->OnClick = [this] { OnLink(tbLink->IsDown()); };
    // The same mode number as the pop-up menu's Move item, so both routes ask for the same mouse
    // mode.
    tbMove->OnClick = [this] { OnMouseMode(1); };
    sbLoco->OnClick = [this] { OnLocalizer(); };
    tbInvert->OnClick = [this] { OnInvert(tbInvert->IsDown()); };
    tbSynchronize->OnClick = [this] { OnSynchronize(tbSynchronize->IsDown()); };
    tbReset->OnClick = [this] { OnReset(); };
    tbSaveToClip->OnClick = [this] { tbSaveToClipClick(); };
    tbSaveToFile->OnClick = [this] { tbSaveToFileClick(); };
    tbLumeda->OnClick = [this] { OnLungCad(tbLumeda->IsDown()); };
    sbMinimize->OnClick = [] { platform::PlatformApplication::Minimize(); };
    // A handler on OnCloseProgram takes over the whole shutdown, including ending the program.
    // Only when none is set does the button terminate the application itself, with exit code 0.
    sbClose->OnClick = [this] {
        if (OnCloseProgram) OnCloseProgram();
        else platform::PlatformApplication::Terminate(0);
    };
    sbHelp->OnClick = [this] { sbHelpClick(); };
    mTopics->OnClick = [this] { mTopicsClick(); };
    mAbout->OnClick = [this] { mAboutClick(); };
    OnShow = [this] { FormShow(); };
}

TfmUserInterfaceShowForm::~TfmUserInterfaceShowForm()
{
    // The base class outlives this class's members during destruction. Clearing the callbacks
    // first keeps a late show event from reaching FormShow after the panels are gone.
    OnShow = nullptr;
    OnKeyDown = nullptr;
}

// May be called with a null popup; the buttons are then bound without menu items. The window
// pointers must already have been set.
void TfmUserInterfaceShowForm::Bind(TppmFrame* popup)
{
    const std::int32_t depth = platform::PlatformScreens::ActiveDepth();
    // Only 24 and 32 bits count as colour. A 16-bit screen, for example, gets the grey plate and
    // grey background.
    const bool colour = depth == 24 || depth == 32;
    ImageColor->SetVisible(colour);
    ImageMonochrome->SetVisible(!colour);
    PanelTitle->SetColor(colour ? kTitleColour : kTitleGrey);

    // Without a full-screen form the strip keeps its default place at 0, 0 with a width of 965.
    const std::int32_t left = FullScreenForm ? FullScreenForm->GetLeft() : 0;
    const std::int32_t top = FullScreenForm ? FullScreenForm->GetTop() : 0;
    const std::int32_t width = FullScreenForm ? FullScreenForm->GetWidth() : 965;
    SetBounds(left, top, width, kHeight);
    // Keeps the close, minimise and help buttons at the right edge: a width of 1280 puts the panel
    // at 1280 - 39 = 1241.
    Panel5->SetLeft(width - Panel5->Width());

    // A null window leaves both its button and its menu item untouched; a null item binds the
    // button alone.
    auto bind = [](TfmToolsBasis* window, PlatformToolButton* button, platform::PlatformMenuItem* item) {
        if (!window) return;
        window->BindButton(button);
        if (item) window->BindMenuItem(item);
    };
    // Measurement and rotation pass no menu item because their pop-up entries are parents of
    // submenus. Info and MPR have no entry in that menu.
    bind(FWindows.measurement, tbMeasurement.get(), nullptr);
    bind(FWindows.navigator, tbStackNavigator.get(), popup ? popup->mStackNavigator : nullptr);
    bind(FWindows.windowLevel, tbWindowLevel.get(), popup ? popup->mWindowLevel : nullptr);
    bind(FWindows.zoom, tbZoom.get(), popup ? popup->mZoom : nullptr);
    bind(FWindows.rotation, tbRotation.get(), nullptr);
    bind(FWindows.magnifier, tbMagnifier.get(), popup ? popup->mMagnifier : nullptr);
    bind(FWindows.info, sbInfo.get(), nullptr);
    bind(FWindows.mpr, tbMPR.get(), nullptr);
    // The width has just changed, so the title must be fitted again even if the form is already
    // showing.
    FormShow();
}

void TfmUserInterfaceShowForm::FormShow()
{
    // Leaves one blank pixel on each side of the title. At width 965 it starts at 695 + 1 = 696
    // and is 965 - 695 - 39 - 2 = 229 wide, ending just before x 925, with Panel5 at 926.
    PanelTitle->SetBounds(Panel1->Width() + 1, 0, Width() - Panel1->Width() - Panel5->Width() - 2, kHeight);
    // Both plates are sized, whichever is visible, so a later Bind can swap them without leaving a
    // stale size.
    ImageColor->SetBounds(0, 0, PanelTitle->Width(), kHeight);
    ImageMonochrome->SetBounds(0, 0, PanelTitle->Width(), kHeight);
}

void TfmUserInterfaceShowForm::tbLocationPackagesClick()
{
    if (!FWindows.layoutChooser) return;
    // Placed under the button on the screen, with the pointer moved down by
    // the button's height onto the chooser.
    const platform::PlatformScreenPoint at = platform::MapToScreen(*tbLocationPackages, 0, 0);
    FWindows.layoutChooser->SetLeft(at.X);
    platform::PlatformScreenPoint cursor = platform::PlatformCursorPosition::Get();
    // The pointer shifts from where it is, not to a fixed spot. A click 10 pixels below the
    // button's top ends up 10 pixels below the chooser's top.
    cursor.Y += tbLocationPackages->Height();
    platform::MoveScreenCursor(cursor);
    FWindows.layoutChooser->SetTop(at.Y + tbLocationPackages->Height());
    FWindows.layoutChooser->Show();
}

void TfmUserInterfaceShowForm::tbMatrixClick()
{
    if (!FWindows.matrixChooser) return;
    const platform::PlatformScreenPoint at = platform::MapToScreen(*tbMatrix, 0, 0);
    FWindows.matrixChooser->SetLeft(at.X);
    // Unlike the layout chooser, this one opens over its button, with matching top-left corners,
    // so the pointer is not moved.
    FWindows.matrixChooser->SetTop(at.Y);
    FWindows.matrixChooser->Show();
}

void TfmUserInterfaceShowForm::tbSaveToClipClick()
{
    // The instructions come before the event, so the user is told to select an area before copying
    // is started.
    platform::PlatformDialogs::ShowMessage(this, ui::Tr("Copy_to_clipboard"),
                                           ui::Tr("Please_select_an_area_to_copy_to_clipboard") + "\n(" +
                                               ui::Tr("copying_will_be_done_automatically") + ")",
                                           platform::PlatformMessageIcon::Information);
    OnSaveToClipboard();
}

void TfmUserInterfaceShowForm::tbSaveToFileClick()
{
    platform::PlatformSaveRequest request;
    request.Title = ui::Tr("Save_Image") + " ";
    request.Filter = "JPEGs(*.jpg)|*.jpg";
    request.DefaultExtension = "jpg";
    // The event fires only when the dialog yields a path; otherwise nothing is saved. This route
    // offers JPEG, while the pop-up menu's save offers BMP.
    if (const auto path = platform::PlatformDialogs::RunSave(request)) OnSaveToFile(*path);
}

// The menu is anchored at the strip's bottom right corner, near the help button: 965, 37 for a
// strip at 0, 0 with the default width.
void TfmUserInterfaceShowForm::sbHelpClick() { ppmHelp.Popup(Left() + Width(), Top() + Height()); }

void TfmUserInterfaceShowForm::mTopicsClick() { platform::PlatformApplication::OpenDocument("OperatingGuide.htm"); }

void TfmUserInterfaceShowForm::mAboutClick()
{
    if (FWindows.about) FWindows.about->ShowModal();
}
