/*
 * Shows a series list above a strip of three pictures and seven buttons, and turns clicks on them
 * into events that carry the series chosen at that moment. Initialization sets the kind and makes
 * the buttons manager; until then, calls meant for the manager are skipped. FSetVisible locks and
 * unlocks the list and strip around the longer actions. A dialog or event handler may destroy the
 * frame, so code that goes on afterwards first asks a lifetime watcher.
 */
#include "ui/patientlist/TContainsFrameViewer.h"

#include "platform/UserSettings.h"
#include "platform/gui/PlatformAnimatedCursor.h"
#include "platform/gui/PlatformListControls.h"
#include "records/patients/TabPatientList.h"
#include "ui/patientlist/TabProxyButtonContainer.h"
#include "widgets/TabWidgetServices.h"

namespace {
// Initialization installs the animated cursor under this number and FSetVisible switches to it, so
// both must use the same one.
constexpr std::int32_t kBusyCursor = 14;
}

TContainsFrameViewer::TContainsFrameViewer(platform::PlatformControl* owner)
{
    FFrame = std::make_unique<platform::PlatformPanel>(owner);
    FFrame->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    const std::int32_t width = owner ? owner->Width() : 640;
    const std::int32_t height = owner ? owner->Height() : 480;
    // The bottom 113 pixels go to the strip and the rest to the list: a height of 480 gives a list
    // of 367 with the strip at 367. An owner lower than 113 gives a list of height 0 and a strip
    // at 0, never a negative size.
    FFrame->SetBounds(0, 0, width, height);
    FButtonPanel = std::make_unique<platform::PlatformPanel>(FFrame.get());
    FButtonPanel->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FButtonPanel->SetColor(0xF0F0F0);
    FButtonPanel->SetBounds(0, std::max(height - 113, 0), width, 113);
    FList = std::make_unique<TabContainsFrame>(FFrame.get());
    FList->SetBounds(0, 0, width, std::max(height - 113, 0));
    FList->OnChangeSelected = [this](TabSeriesContainerNode* node) { FOnChangeSelected(node); };

    const char* pictureKeys[] = {"View", "M_P_R", "Localizer"};
    const std::int32_t pictureLefts[] = {10, 95, 180};
    // The index is cast to PictureKind in the click handler, so keys and positions must stay in
    // that enum's order.
    for (std::size_t i = 0; i < 3; ++i) {
        FPictures[i] = std::make_unique<TabProxyButtonsPanel>(FButtonPanel.get());
        FPictures[i]->SetTop(10);
        FPictures[i]->SetLeft(pictureLefts[i]);
        FPictures[i]->SetCaption(TabWidgetServices::Translate(pictureKeys[i]));
        // Which picture was clicked decides the action, not its (translated) caption.
        FPictures[i]->OnSelect = [this, i](const std::string&, std::int32_t cell) {
            PictureClicked(PictureKind(i), cell);
        };
    }

    TabProxyButtonContainer stamp;
    stamp.Owner = FButtonPanel.get();
    stamp.GlyphFocusOn = "GLYPH_PRESS_FOCUS_ON_20X80";
    stamp.GlyphFocusOff = "GLYPH_PRESS_FOCUS_OFF_20X80";
    stamp.GlyphPressed = "GLYPH_PRESS_PRESS_20X80";
    stamp.Height = 20;
    stamp.Width = 80;
    const struct {
        TabListButton button;
        const char* key;
        std::int32_t left, top;
    } layout[] = {{kEdit, "Edit", 390, 10},           {kDelete, "Delete", 390, 33},
                  {kBurnCD, "Burn_CD", 390, 56},      {kStoreLocal, "Store_Local", 390, 79},
                  {kUpLoadOffLine, "UpLoad_Off_Line", 390, 102}, {kSelectAll, "Select_All", 300, 56},
                  {kUnSelectAll, "UnSelect_All", 300, 79}};
    // One stamp serves all seven buttons: size and glyphs stay, while the fields set here are
    // overwritten on each pass. The handler captures its own copy of the button value, since the
    // layout table is gone by the time of a click.
    for (const auto& b : layout) {
        stamp.Left = b.left;
        stamp.Top = b.top;
        stamp.Tag = b.button;
        stamp.Caption = TabWidgetServices::Translate(b.key);
        const TabListButton which = b.button;
        stamp.OnClick = [this, which](TdpProxyButtonPress*) { ButtonClicked(which); };
        FButtons[std::size_t(b.button)] = stamp.CreateButton();
        FButtons[std::size_t(b.button)]->SetVisible(false);
    }
}

TContainsFrameViewer::~TContainsFrameViewer()
{
    // The timer's handler uses this frame and its list, so it is stopped before anything is
    // released. The events are emptied next, so that later teardown can't call into the owner. The
    // manager was given raw pointers to the pictures and buttons and goes while they still exist.
    if (FSingleTimer) FSingleTimer->Stop();
    FList.reset();
    static_cast<TabSeriesListFrameEvents&>(*this) = {};
    OnActiveUserInterface = nullptr;
    FManager.reset();
}

std::string TContainsFrameViewer::Initialization(std::int32_t kind, const std::string& userName,
                                                 const std::string& rightsText, const std::string& settingsPath)
{
    // The animated hourglass of the current folder; the platform's busy
    // cursor when the file is missing or refused.
    platform::PlatformAnimatedCursor::Install(kBusyCursor, "Hourglas.ani");
    FKind = kind;
    FManager = MakeButtonsManager(kind);
    if (FManager) {
        TabButtonsManager::Buttons buttons{};
        for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i] = FButtons[i].get();
        // The buttons go over in TabListButton order, the same index used to create them. Only
        // kinds 2 and 3 load rights words, from the given path or, when that is empty, from the
        // settings file found by name; other kinds get default words.
        FManager->Bind({FPictures[0].get(), FPictures[1].get(), FPictures[2].get()}, buttons, userName, rightsText,
                       kind == 2 || kind == 3 ? TabRightsWords::Load(settingsPath.empty() ? platform::FindSettingsFile("QVNQRClient.ini") : settingsPath) : TabRightsWords{});
    }
    return std::string();
}

void TContainsFrameViewer::SetParametersForButtons(const std::string& text)
{
    if (FManager) FManager->SetParameters(text);
}

// Both selection buttons are hidden first and come back only for a list with patients and a kind
// other than 0, so a null or empty list leaves them hidden.
void TContainsFrameViewer::FillContainer(TabPatientList* list)
{
    FList->FillContainer(list);
    FButtons[kSelectAll]->SetVisible(false);
    FButtons[kUnSelectAll]->SetVisible(false);
    if (list && !list->FPatients.empty() && FKind != 0) {
        FButtons[kSelectAll]->SetVisible(true);
        FButtons[kUnSelectAll]->SetVisible(true);
    }
}

TContainsFrameViewer::SeriesList TContainsFrameViewer::Collect() const
{
    SeriesList list;
    FList->GetSelectedSeries(list);
    return list;
}

// Besides informing the manager, this unlocks the frame, so a selection change also ends a lock
// left by an earlier action.
void TContainsFrameViewer::AnalizeSelection()
{
    if (FManager) FManager->AnalyzeSelection(Collect());
    FSetVisible(true);
}

void TContainsFrameViewer::BeforeClearingPatientList() { FUnSelectedContainerContains(); }

void TContainsFrameViewer::FUnSelectedContainerContains()
{
    FList->UnSelectedContainerContains();
    // The manager is handed an empty selection outright, so its state follows the cleared rows
    // without another Collect.
    if (FManager) FManager->AnalyzeSelection({});
}

// Switches enabling and the cursor, not visibility. The owner is told last, when the frame's own
// controls are already in the new state.
void TContainsFrameViewer::FSetVisible(bool flag)
{
    FList->SetEnabled(flag);
    platform::PlatformSetEnabled(*FButtonPanel, flag);
    FScreenCursor = flag ? 0 : kBusyCursor;
    if (flag) platform::PlatformControl::RestoreScreenCursor();
    else platform::PlatformControl::SetScreenCursor(kBusyCursor);
    if (OnActiveUserInterface) OnActiveUserInterface(flag);
}

// For kind 0 the selection is held to one patient name, patient id and modality; other kinds
// accept any mix. With CT of a patient remembered, choosing an MR series of the same patient fails
// the comparison, so the old selection is dropped and only the new series is selected.
void TContainsFrameViewer::FOnChangeSelected(TabSeriesContainerNode* node)
{
    if (FKind != 0) {
        AnalizeSelection();
        return;
    }
    if (node == nullptr) return;
    const TabPatientContainerNode* patient = node->FStudy ? node->FStudy->FPatient : nullptr;
    const std::string name = patient ? patient->GetField(1) : std::string();
    const std::string id = patient ? patient->GetField(0) : std::string();
    const std::string modality = node->GetField(4);
    // A value still empty is taken from this node, so the first series chosen always matches
    // itself.
    if (FPatientName.empty()) FPatientName = name;
    if (FPatientID.empty()) FPatientID = id;
    if (FModality.empty()) FModality = modality;
    if (FPatientName == name && FPatientID == id && FModality == modality) {
        AnalizeSelection();
        return;
    }
    // The new values are stored before the list is touched: should selecting the node raise this
    // event again, it matches and goes to AnalizeSelection instead of clearing once more.
    FPatientName = name;
    FPatientID = id;
    FModality = modality;
    FUnSelectedContainerContains();
    FList->SelectedSeries(node, true);
}

// The cell clicked is passed on as the viewport. The event is raised even when no series is
// chosen, with an empty list.
void TContainsFrameViewer::PictureClicked(PictureKind picture, std::int32_t cell)
{
    FSetVisible(false);
    const SeriesList list = Collect();
    const platform::Lifetime::Watcher alive = FLife.Watch();
    if (picture == kLocalizerPicture) {
        if (OnSendToLocalizer) OnSendToLocalizer(list, cell);
    } else if (OnSendToView) {
        OnSendToView(list, cell, picture == kMPRPicture);
    }
    if (!alive.Alive()) return;
    FUnSelectedContainerContains();
    FSetVisible(true);
}

void TContainsFrameViewer::SendSinglePatientToView(TabPatientContainerNode*)
{
    FList->SelectedAll();
    FOwnViewPending = true;
    // The view is put off by a 20 ms one-shot timer. A second call before it fires replaces the
    // timer, and FOwnViewPending stays true until the handler runs.
    FSingleTimer = TabWidgetServices::NewTimer();
    FSingleTimer->SetSingleShot(true);
    FSingleTimer->SetInterval(20);
    FSingleTimer->SetHandler([this] {
        FSingleTimer->Stop();
        FOwnViewPending = false;
        // A send made since the rows were selected took the selection with
        // it: the view sends the whole patient, never what was left of it.
        FList->SelectedAll();
        // This comes last because the view handler may destroy the frame.
        PictureClicked(kViewPicture, 1);
    });
    FSingleTimer->Start();
}

// Without dialogs the answer is no. The prompt is placed at the pressed button's screen position,
// and a level above 0 passes.
bool TContainsFrameViewer::PasswordPasses(TabListButton pressed)
{
    if (FDialogs == nullptr) return false;
    const platform::PlatformScreenPoint at = platform::PlatformScreenOrigin(*FButtons[pressed]->GetButtonPanel());
    return FDialogs->AskAccessLevel(at.X, at.Y) > 0;
}

void TContainsFrameViewer::ButtonClicked(TabListButton button)
{
    const platform::Lifetime::Watcher alive = FLife.Watch();
    switch (button) {
    case kEdit: {
        // Kind 2 asks for the password first. The frame may have gone while the prompt was open,
        // so the watcher is asked before the list is read.
        if (FKind == 2 && (!PasswordPasses(kEdit) || !alive.Alive())) return;
        const SeriesList list = Collect();
        if (list.empty() || FDialogs == nullptr) return;
        // Only the first chosen series supplies the starting texts, though the edit is raised for
        // the whole list.
        const TabSeriesContainerNode* first = list.front();
        const TabStudyContainerNode* study = first->FStudy;
        const TabPatientContainerNode* patient = study ? study->FPatient : nullptr;
        TabEditContainer texts;
        if (patient) {
            *texts.FieldByIndex(TabEditContainer::kPatientName) = patient->GetField(1);
            *texts.FieldByIndex(TabEditContainer::kPatientId) = patient->GetField(0);
            *texts.FieldByIndex(TabEditContainer::kBirthDate) = patient->GetField(2);
            *texts.FieldByIndex(TabEditContainer::kSex) = patient->GetField(3);
        }
        if (study) {
            *texts.FieldByIndex(TabEditContainer::kAccessionNumber) = study->GetField(6);
            *texts.FieldByIndex(TabEditContainer::kReferringPhysician) = study->GetField(7);
            *texts.FieldByIndex(TabEditContainer::kStudyDescription) = study->GetField(5);
        }
        // The list may have been let go or refilled under the window: the
        // edit goes only to the very series still chosen.
        if (!FDialogs->EditSeries(texts) || !alive.Alive() || Collect() != list) return;
        // Neither edit nor delete calls for the unlock itself, unlike the backup case below.
        FSetVisible(false);
        if (OnEdit) OnEdit(list, texts);
        if (!alive.Alive()) return;
        FUnSelectedContainerContains();
        FList->Collapse();
        return;
    }
    case kDelete: {
        if (FKind == 2 && (!PasswordPasses(kDelete) || !alive.Alive())) return;
        const SeriesList list = Collect();
        FSetVisible(false);
        // Nothing of the frame is used after this event, so no watcher check is needed.
        if (OnDelete) OnDelete(list);
        return;
    }
    case kBurnCD: {
        // Burning and storing locally don't lock the frame; they clear the selection and collapse
        // the list once the handler returns.
        const SeriesList list = Collect();
        if (OnSendToBurn) OnSendToBurn(list);
        if (!alive.Alive()) return;
        FUnSelectedContainerContains();
        FList->Collapse();
        return;
    }
    case kStoreLocal: {
        SeriesList list = Collect();
        if (OnSendToLocalDB) OnSendToLocalDB(std::move(list));
        if (!alive.Alive()) return;
        FUnSelectedContainerContains();
        FList->Collapse();
        return;
    }
    case kUpLoadOffLine: {
        // The backup keeps the selection and only locks the frame while its handler runs.
        FSetVisible(false);
        const SeriesList list = Collect();
        if (OnBackupUpLoading) OnBackupUpLoading(list);
        if (!alive.Alive()) return;
        FSetVisible(true);
        return;
    }
    case kSelectAll:
        FSetVisible(false);
        FList->SelectedAll();
        FSetVisible(true);
        return;
    case kUnSelectAll:
        FSetVisible(false);
        // Clearing through this method rather than the list alone also tells the manager that
        // nothing is chosen.
        FUnSelectedContainerContains();
        FList->Collapse();
        FSetVisible(true);
        return;
    }
}
