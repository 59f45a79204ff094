/*
 * Lays out one tab page: a hidden top bar, the list viewer and a notice panel over the list.
 * Events of the viewer and the close button leave through this frame's own event members, and
 * ShowNotice switches between list and text.
 */
#include "ui/sourcelist/TPatientListManagerUIFrame.h"

#include "platform/gui/PlatformForm.h"
#include "ui/sourcelist/FireEvent.h"

using sourcelist::Fire;

TPatientListManagerUIFrame::TPatientListManagerUIFrame(platform::PlatformControl* sheet, bool closeButton)
    : platform::PlatformPanel(sheet)
{
    platform::SetControlName(*this, "PatientListManagerUIFrame");
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    // The page's size is read once, here; without a page 520 x 540 is used.
    const std::int32_t width = sheet ? sheet->Width() : 520;
    const std::int32_t height = sheet ? sheet->Height() : 540;
    SetBounds(0, 0, width, height);

    Panel1 = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*Panel1, "Panel1");
    Panel1->SetBounds(0, 0, width, 25);
    Panel1->SetVisible(false);
    sbClose = std::make_unique<platform::PlatformToolButton>(Panel1.get());
    platform::SetControlName(*sbClose, "sbClose");
    // At a width of 520 the button spans 496 to 517; a very narrow page puts it at 0 rather than
    // left of the bar.
    sbClose->SetBounds(std::max(width - 24, 0), 2, 21, 21);
    sbClose->SetVisible(closeButton);
    // OnClose is looked up at the click, so the owner may bind it after construction.
    FLife.Bind(sbClose->OnClick, [this] { Fire(OnClose); });

    FViewer = std::make_unique<TContainsFrameViewer>(this);
    FViewer->ForwardTo(*this);
    FViewer->OnActiveUserInterface = [this](bool flag) { Fire(OnActiveUserInterface, flag); };

    // In the list's place, above the list frame's buttons.
    platform::PlatformPanel* list = FViewer->GetList().GetFrame();
    FNoticeBox = std::make_unique<TNoticePanel>(list, "pnlListNotice", "lblListNotice");
    FNoticeBox->Panel().SetBounds(0, 0, list->Width(), list->Height());
}

void TPatientListManagerUIFrame::ShowNotice(const std::string& text)
{
    FNotice = text;
    FNoticeBox->SetText(text);
    if (!text.empty()) FNoticeBox->Panel().BringToFront();
    FNoticeBox->Panel().SetVisible(!text.empty());
}

TPatientListManagerUIFrame::~TPatientListManagerUIFrame()
{
    FLife.End();
    // On the list frame: goes before it.
    FNoticeBox.reset();
    FViewer.reset();
}
