// The remote-archive logon window: reads the archive settings from
// "QVNQRClient.ini" (section "Qvnqrclient"), takes the user name and the
// password, checks the password against the configured logon words (three
// failures allowed; the next OK ends with No) and on success writes the
// settings back, keeping every other section and key of the file. The
// password is only held for the connection: never written, logged or shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformPasswordEdit.h"
#include "platform/gui/PlatformToolButton.h"
#include "sources/windows/TiaLogonWindow.h"
#include "ui/query/logon/TabSettingsPasswords.h"
#include "ui/viewer/TfmToolsBasis.h"

class TfmLogonTelmora : public TfmToolsBasis, public TiaLogonWindow {
public:
    static constexpr const char* kSection = "Qvnqrclient";
    static constexpr std::int32_t kAttempts = 3;

    // `folder`: the settings folder; the current directory when empty.
    explicit TfmLogonTelmora(const std::string& folder = std::string());
    ~TfmLogonTelmora() override;

    std::string ReadSettings() override;
    std::int32_t RunLogon() override { return ShowModal(); }
    std::string GetOwnIPAddress() const override { return FOwnIPAddress; }
    std::string GetIPAddress() const override { return FIPAddress; }
    std::string GetHost() const override { return FHost; }
    std::uint16_t GetPort() const override { return FPort; }
    std::string GetUser() const override { return FUser; }
    std::string GetPassword() const override { return FPassword; }

    void FOnOkClick();
    void FOnCloseClick();
    void FormShow() override;
    std::int32_t GetFailures() const { return FFailures; }

    std::unique_ptr<platform::PlatformLabel> lLogon, lUser, lPassword, lblErrorMessageLabel;
    std::unique_ptr<platform::PlatformTextEntry> edUser;
    std::unique_ptr<platform::PlatformPasswordEdit> edPassword;
    std::unique_ptr<platform::PlatformPanel> Shape1, Shape2, Shape3;
    std::unique_ptr<platform::PlatformToolButton> SpeedButton1, SpeedButton3, SpeedButton2;

private:
    void WriteSettings();
    std::string FFolder;
    TabSettingsPasswords FPasswords;
    std::int32_t FFailures = 0;
    std::string FOwnIPAddress;
    std::string FIPAddress;
    std::string FHost;
    std::uint16_t FPort = 0;
    std::string FUser;
    std::string FPassword;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};

// The logon windows for the source manager.
class TabLogonWindows : public TiaLogonWindowFactory {
public:
    explicit TabLogonWindows(std::string folder = std::string()) : FFolder(std::move(folder)) {}
    std::unique_ptr<TiaLogonWindow> CreateLogonWindow() override;

private:
    std::string FFolder;
};
