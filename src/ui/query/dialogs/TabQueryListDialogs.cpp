/*
 * Runs each dialog as a modal local object, created afresh from the settings folder, and hands its
 * result back to the caller.
 */
#include "ui/query/dialogs/TabQueryListDialogs.h"

#include "ui/query/logon/TPasswordDlg.h"
#include "ui/query/dialogs/TfmEditSeries.h"

std::int32_t TabQueryListDialogs::AskAccessLevel(std::int32_t left, std::int32_t top)
{
    TPasswordDlg dialog(TabSettingsPasswords::Load(FFolder));
    dialog.SetLeft(left);
    dialog.SetTop(top);
    dialog.ShowModal();
    return dialog.FGetTypePassword();
}

bool TabQueryListDialogs::EditSeries(TabEditContainer& texts)
{
    TfmEditSeries window(FFolder);
    TabEditFrame* frame = window.FGetEditFrame();
    frame->Initialization();
    // A stored birth date that does not read ends the edit before the window shows.
    if (!frame->ReInitialization(texts).empty()) return false;
    if (window.ShowModal() != platform::PlatformModalResult::Ok) return false;
    // Copied while the window still owns the frame; on both earlier returns the caller's texts
    // stay as they were.
    texts = frame->FGetEditContainer();
    return true;
}
