#include "ui/sourcelist/TPatientListManagerUIFrame.h"

#include "platform/gui/PlatformForm.h"
#include "ui/sourcelist/FireEvent.h"

using sourcelist::Fire;

TPatientListManagerUIFrame::TPatientListManagerUIFrame(platform::PlatformControl* sheet, bool closeButton)
    : platform::PlatformPanel(sheet)
{
    platform::SetControlName(*this, "PatientListManagerUIFrame");
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    const std::int32_t width = sheet ? sheet->Width() : 520;
    const std::int32_t height = sheet ? sheet->Height() : 540;
    SetBounds(0, 0, width, height);

    Panel1 = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*Panel1, "Panel1");
    Panel1->SetBounds(0, 0, width, 25);
    Panel1->SetVisible(false);
    sbClose = std::make_unique<platform::PlatformToolButton>(Panel1.get());
    platform::SetControlName(*sbClose, "sbClose");
    sbClose->SetBounds(std::max(width - 24, 0), 2, 21, 21);
    sbClose->SetVisible(closeButton);
    sbClose->OnClick = [this] { Fire(OnClose); };

    FViewer = std::make_unique<TContainsFrameViewer>(this);
    FViewer->OnSendToView = [this](const SeriesList& l, std::int32_t v, bool mpr) { Fire(OnSendToView, l, v, mpr); };
    FViewer->OnSendToLocalizer = [this](const SeriesList& l, std::int32_t v) { Fire(OnSendToLocalizer, l, v); };
    FViewer->OnEdit = [this](const SeriesList& l, const TabEditContainer& e) { Fire(OnEdit, l, e); };
    FViewer->OnDelete = [this](const SeriesList& l) { Fire(OnDelete, l); };
    FViewer->OnSendToBurn = [this](const SeriesList& l) { Fire(OnSendToBurn, l); };
    FViewer->OnSendToLocalDB = [this](SeriesList l) { Fire(OnSendToLocalDB, l); };
    FViewer->OnBackupUpLoading = [this](const SeriesList& l) { Fire(OnBackupUpLoading, l); };
    FViewer->OnActiveUserInterface = [this](bool flag) { Fire(OnActiveUserInterface, flag); };
}

TPatientListManagerUIFrame::~TPatientListManagerUIFrame()
{
    if (sbClose) sbClose->OnClick = nullptr;
    FViewer.reset();
}
