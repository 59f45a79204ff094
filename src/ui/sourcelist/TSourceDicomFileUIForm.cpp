/*
 * Places a form on the workstation area, fills it with a tab frame and three info panels, and then
 * acts as a thin shell around them. Calls from the source manager go down to the frame unchanged;
 * the frame's query, close and list events come back up and are fired again as this window's own.
 * The info panels are also published through plain InfoPanel pointers, which FormDestroy withdraws
 * before the panels go. The form is the parent of the frame and the panels, so it is created first
 * and destroyed last.
 */
#include "ui/sourcelist/TSourceDicomFileUIForm.h"

#include "display/canvas/TabFullScreenForm.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformProgram.h"
#include "ui/sourcelist/FireEvent.h"
#include "widgets/TabInfoPanelKinds.h"

using sourcelist::Fire;

TSourceDicomFileUIForm::TSourceDicomFileUIForm(const TabFullScreenForm* area)
{
    FForm = std::make_unique<platform::PlatformForm>();
    platform::SetControlName(*FForm, "SourceDicomFileUIForm");
    FForm->SetColor(kSilver);
    FForm->SetStayOnTop(true);
    FForm->SetKeyPreview(true);

    // Declared outside the branch that loads it because `area` may point to it until the bounds
    // are worked out.
    TabFullScreenForm loaded;
    // The argument wins, then the program's FullScreenForm, then settings loaded on the spot.
    if (area == nullptr) area = FullScreenForm;
    if (area == nullptr) {
        loaded.Load();
        area = &loaded;
    }
    // Centred across the area, kTop below its top; then moved up or aside
    // into the area where it fits, else onto the screen, so that the tabs and
    // the buttons along its bottom can be reached.
    std::int32_t left = area->GetLeft() + (area->GetWidth() - kWidth) / 2;
    // For an area at 0,0 that is 1920 wide, left is (1920 - 532) / 2 = 694 and top is 120, which
    // puts the bottom edge at 120 + 627 = 747.
    std::int32_t top = area->GetTop() + kTop;
    // Changes left and top in place, so it has to run before SetBounds uses them.
    area->KeepInside(left, top, kWidth, kHeight);
    FForm->SetBounds(left, top, kWidth, kHeight);

    FFrame = std::make_unique<TPreselectFrame>(FForm.get());
    // The handler reads this window's OnQuery when a query is fired, so the event may be assigned
    // after construction.
    FFrame->OnQuery = [this](std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t clientId) {
        Fire(OnQuery, requestId, filters, clientId);
    };
    FFrame->OnClose = [this] { Fire(TiaPatientListWindow::OnClose); };
    FFrame->ForwardTo(*this);

    FPanelPatient = std::make_unique<TabInfoPanelPatient>(FForm.get());
    FPanelStudy = std::make_unique<TabInfoPanelStudy>(FForm.get());
    FPanelSeries = std::make_unique<TabInfoPanelSeries>(FForm.get());
    // These pointers own nothing. A window made later overwrites them with its own panels, which
    // FormDestroy allows for.
    InfoPanelPatient = FPanelPatient.get();
    InfoPanelStudy = FPanelStudy.get();
    InfoPanelSeries = FPanelSeries.get();
}

TSourceDicomFileUIForm::~TSourceDicomFileUIForm()
{
    // The panels and the frame are children of the form and must be gone before it is.
    FormDestroy();
    FFrame.reset();
    FForm.reset();
}

// Clears each published pointer only if it still names this window's panel, so the panels of a
// window made later stay published. It may run twice, as the destructor calls it again: the second
// time the owned pointers are already empty and nothing more is destroyed.
void TSourceDicomFileUIForm::FormDestroy()
{
    if (InfoPanelSeries == FPanelSeries.get()) InfoPanelSeries = nullptr;
    FPanelSeries.reset();
    if (InfoPanelStudy == FPanelStudy.get()) InfoPanelStudy = nullptr;
    FPanelStudy.reset();
    if (InfoPanelPatient == FPanelPatient.get()) InfoPanelPatient = nullptr;
    FPanelPatient.reset();
}

void TSourceDicomFileUIForm::Show() { FForm->Show(); }

// Only the visibility changes: the frame keeps its tabs and their lists for the next Show.
void TSourceDicomFileUIForm::Hide() { FForm->SetVisible(false); }

void TSourceDicomFileUIForm::ShowMessage(const std::string& text)
{
    platform::PlatformDialogs::ShowMessage(FForm.get(), platform::PlatformProgram::GetTitle(), text,
                                           platform::PlatformMessageIcon::None);
}

void TSourceDicomFileUIForm::ShowNotice(const std::string& text) { FFrame->ShowNotice(text); }

void TSourceDicomFileUIForm::ShowListNotice(std::uint32_t requestId, const std::string& text)
{
    FFrame->ShowListNotice(requestId, text);
}

void TSourceDicomFileUIForm::CreateOrveNixCurrentLocalTab(const std::string& caption, const std::string& hint,
                                                          std::uint32_t clientId)
{
    FFrame->CreateOrveNixCurrentLocalTab(caption, hint, clientId);
}

void TSourceDicomFileUIForm::CreateOrveNixCDTab(const std::string& caption, const std::string& hint,
                                                std::uint32_t clientId)
{
    FFrame->CreateOrveNixCDTab(caption, hint, clientId);
}

void TSourceDicomFileUIForm::CreateOrveNixLocalDBTab(const std::string& caption, const std::string& hint,
                                                     std::uint32_t clientId)
{
    FFrame->CreateOrveNixLocalDBTab(caption, hint, clientId);
}

void TSourceDicomFileUIForm::CreateOrveNixRemoteDBTab(const std::string& caption, const std::string& hint,
                                                      std::uint32_t clientId)
{
    FFrame->CreateOrveNixRemoteDBTab(caption, hint, clientId);
}

void TSourceDicomFileUIForm::CreateWCOrveNixCDTab(const std::string& caption, const std::string& hint,
                                                  std::uint32_t clientId)
{
    FFrame->CreateWCOrveNixCDTab(caption, hint, clientId);
}

void TSourceDicomFileUIForm::CreateWCRemoteDBTab(const std::string& caption, const std::string& hint,
                                                 std::uint32_t clientId, const std::string& userName,
                                                 const std::string& password)
{
    FFrame->CreateWCRemoteDBTab(caption, hint, clientId, userName, password);
}

void TSourceDicomFileUIForm::CreateWCLocalDBTab(const std::string& caption, const std::string& hint,
                                                std::uint32_t clientId)
{
    FFrame->CreateWCLocalDBTab(caption, hint, clientId);
}

std::int32_t TSourceDicomFileUIForm::DefaultLoading() { return FFrame->DefaultLoading(); }

void TSourceDicomFileUIForm::SetParametersForButtons(const std::string& text) { FFrame->SetParametersForButtons(text); }

// Returns how many tabs took the reply. Zero means no tab carries this request id, for instance
// because the tab has since sent a newer query under another id.
std::int32_t TSourceDicomFileUIForm::AddPatientList(std::uint32_t requestId, const TabPatientList& list)
{
    return FFrame->AddPatientList(requestId, list);
}

void TSourceDicomFileUIForm::SendFirstPatientToView(std::uint32_t requestId, const TabPatientList& list)
{
    FFrame->SendFirstPatientToView(requestId, list);
}

std::int64_t TSourceDicomFileUIForm::SearchByPath(const std::string& path) const { return FFrame->SearchByPath(path); }

void TSourceDicomFileUIForm::DeleteByIndex(std::uint32_t clientId) { FFrame->DeleteByIndex(clientId); }

void TSourceDicomFileUIForm::Refresh() { FFrame->Refresh(); }

bool TSourceDicomFileUIForm::SendFirstSeriesToView() { return FFrame->SendFirstSeriesToView(); }

std::string TSourceDicomFileUIForm::WhyFirstListViewsNothing() const { return FFrame->WhyFirstListViewsNothing(); }

// Makes a new window on each call and gives it to the caller. FArea is not owned, so a non-null
// area must live at least until the last call; with null the window picks its area when it is
// constructed.
std::unique_ptr<TiaPatientListWindow> TSourceDicomFileUIFactory::CreatePatientListWindow()
{
    return std::make_unique<TSourceDicomFileUIForm>(FArea);
}
