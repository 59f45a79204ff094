/*
 * Builds the logon window in a fixed layout and carries one logon from the settings file to a
 * modal result. ReadSettings fills the connection values, the stored hashes and the user field; it
 * has to succeed before the window is run, because without hashes no word passes. OK and the Enter
 * key both lead to FOnOkClick, which counts failures and ends the dialog with Ok or No, while
 * FOnCloseClick ends it with Cancel. After Ok the caller takes the values through the getters.
 */
#include "ui/query/logon/TfmLogonTelmora.h"

#include <filesystem>
#include <fstream>

#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "ui/query/AnsiText.h"
#include "widgets/TabWidgetServices.h"

TfmLogonTelmora::TfmLogonTelmora(const std::string& folder) : FFolder(folder)
{
    platform::SetControlName(*this, "LogonTelmora");
    SetExpandable(false);
    // Opens centred in the display area, as the program's other windows are
    // placed from it, not on the primary monitor.
    FCentreInDisplayArea = true;
    sbMaximize->SetVisible(false);
    sbMinimize->SetVisible(false);
    sbClose->SetVisible(false);
    PanelTop->SetBounds(0, 0, 1024, 768);
    PanelTop->SetColor(0x402715);
    auto tr = [](const char* key) { return TabWidgetServices::Translate(key); };
    // Takes the member's pointer by reference, so one call both creates the control and stores it.
    // The colour is a default that later lines may replace, as for the error label.
    auto label = [this](std::unique_ptr<platform::PlatformLabel>& l, const char* name, const std::string& text,
                        std::int32_t left, std::int32_t top) {
        l = std::make_unique<platform::PlatformLabel>(PanelTop.get());
        platform::SetControlName(*l, name);
        l->SetText(text);
        l->SetFontColor(0xFBDDCA);
        l->SetLeft(left);
        l->SetTop(top);
    };
    label(lLogon, "lLogon", tr("Logon"), 392, 250);
    lLogon->SetFont("Arial", 24, true);
    label(lUser, "lUser", tr("User"), 392, 320);
    label(lPassword, "lPassword", tr("Password"), 392, 356);
    edUser = std::make_unique<platform::PlatformTextEntry>(PanelTop.get());
    platform::SetControlName(*edUser, "edUser");
    edUser->SetBounds(500, 316, 160, 22);
    edPassword = std::make_unique<platform::PlatformPasswordEdit>(PanelTop.get());
    platform::SetControlName(*edPassword, "edPassword");
    edPassword->SetBounds(500, 352, 160, 22);
    label(lblErrorMessageLabel, "lblErrorMessageLabel", "", 500, 380);
    lblErrorMessageLabel->SetFontColor(0x4040FF);
    // The shape is the button's parent and its frame: 94 x 28 around a button of 90 x 24 placed at
    // 2, 2 leaves two pixels on each side.
    auto button = [this](std::unique_ptr<platform::PlatformPanel>& shape,
                         std::unique_ptr<platform::PlatformToolButton>& bt, const char* name, const std::string& text,
                         std::int32_t left) {
        shape = std::make_unique<platform::PlatformPanel>(PanelTop.get());
        shape->SetBounds(left, 410, 94, 28);
        shape->SetColor(0x402715);
        shape->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Lowered, 1);
        bt = std::make_unique<platform::PlatformToolButton>(shape.get());
        platform::SetControlName(*bt, name);
        bt->SetCaption(text);
        bt->SetBounds(2, 2, 90, 24);
    };
    button(Shape1, SpeedButton1, "SpeedButton1", tr("OK"), 392);
    button(Shape3, SpeedButton3, "SpeedButton3", tr("Cancel"), 492);
    button(Shape2, SpeedButton2, "SpeedButton2", tr("Do_not_Logon"), 592);
    SpeedButton3->SetEnabled(false);
    FLife.Bind(SpeedButton1->OnClick, [this] { FOnOkClick(); });
    FLife.Bind(SpeedButton2->OnClick, [this] { FOnCloseClick(); });
    // The key arrives by reference. It is set to 0 before the logon runs, so the caller gets back
    // 0 instead of the Enter key.
    auto enter = [this](std::int32_t& c) {
        if (c != 13) return;
        c = 0;
        FOnOkClick();
    };
    FLife.Bind(edUser->OnKeyPress, enter);
    FLife.Bind(edPassword->OnKeyPress, enter);
    SetTitle(tr("Logon"));
    Relayout();
}

TfmLogonTelmora::~TfmLogonTelmora()
{
    FLife.End();
}

// Returns an empty string on success and otherwise a message for the caller. Both error returns
// come before the first assignment, so a failed read leaves the earlier values and the fields as
// they were.
std::string TfmLogonTelmora::ReadSettings()
{
    const std::string path = platform::SettingsFileIn(FFolder, TabSettingsPasswords::kFileName);
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // being a file.
    if (!std::filesystem::is_regular_file(path, ec)) return "Can not file QVNQRClient.ini";
    std::string error;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path, &error);
    if (!ini) return "Can not read QVNQRClient.ini: " + error;
    FOwnIPAddress = ini->ReadString(kSection, "OwnIPAddress", "0.0.0.0");
    FIPAddress = ini->ReadString(kSection, "IPAddress", "");
    FHost = ini->ReadString(kSection, "Host", "");
    FPort = static_cast<std::uint16_t>(ini->ReadInteger(kSection, "Port", 1024));
    FUser = ini->ReadString(kSection, "User", "");
    FPasswords = TabSettingsPasswords::Load(FFolder);
    // FUser holds code page bytes, as in the file; only the edit field gets the converted text.
    // FOnOkClick converts the other way.
    edUser->SetText(query::FromAnsi(FUser));
    edPassword->SetText("");
    return std::string();
}

// Three wrong entries raise FFailures to 1, 2 and 3, each keeping the window open with a message.
// The fourth OK skips the check, so even a correct word then ends with No. A correct word within
// the first three tries sets the count back to 0 and ends with Ok.
void TfmLogonTelmora::FOnOkClick()
{
    FUser = query::ToAnsi(edUser->GetText());
    // The archive is sent the code page's bytes; the word is checked as typed.
    const std::string typed = edPassword->GetText();
    FPassword = query::ToAnsi(typed);
    if (FFailures < kAttempts) {
        if (!FPasswords.IsLogonPassword(typed)) {
            ++FFailures;
            FPassword.clear();
            edPassword->SetText("");
            edPassword->SetFocus();
            lblErrorMessageLabel->SetText(TabWidgetServices::Translate("The_password_is_incorrect") + "!");
            return;
        }
        lblErrorMessageLabel->SetText("");
        FFailures = 0;
    }
    // No is the default result; Ok replaces it only after the settings have been written.
    SetModalResult(platform::PlatformModalResult::No);
    edPassword->SetText("");
    if (FFailures == 0) {
        WriteSettings();
        SetModalResult(platform::PlatformModalResult::Ok);
    } else {
        FPassword.clear();
    }
}

// Writes back the four connection values into a freshly loaded copy of the file. Every failure
// returns silently, and the logon still ends with Ok.
void TfmLogonTelmora::WriteSettings()
{
    // The file the settings were read from, whatever the case of its name.
    const std::string path = platform::SettingsFileIn(FFolder, TabSettingsPasswords::kFileName);
    {
        // Append mode tests whether the file can be written without emptying it. The block closes
        // the stream before the file is loaded and saved.
        std::ofstream probe(path, std::ios::app);
        if (!probe) return;
    }
    std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    // A file that cannot be read back is not rewritten: its other settings would be lost.
    if (!ini) return;
    ini->WriteString(kSection, "IPAddress", FIPAddress);
    ini->WriteString(kSection, "Host", FHost);
    // Ports above 32767 are written as negative numbers: 40000 becomes -25536, and the cast to 16
    // bits unsigned in ReadSettings turns that back into 40000.
    ini->WriteString(kSection, "Port", std::to_string(static_cast<std::int16_t>(FPort)));
    ini->WriteString(kSection, "User", FUser);
    ini->Save(path);
}

// Drops the password from both the field and the member, so GetPassword returns an empty text
// after Cancel.
void TfmLogonTelmora::FOnCloseClick()
{
    edPassword->SetText("");
    FPassword.clear();
    SetModalResult(platform::PlatformModalResult::Cancel);
}

void TfmLogonTelmora::FormShow()
{
    edPassword->SetFocus();
    TfmToolsBasis::FormShow();
}

// A new window each time, so the failure count starts at 0 again.
std::unique_ptr<TiaLogonWindow> TabLogonWindows::CreateLogonWindow()
{
    return std::make_unique<TfmLogonTelmora>(FFolder);
}
