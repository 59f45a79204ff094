// The remote-archive logon as the source manager sees it: the window reads
// its settings, asks the user once and hands back the settings with the user
// name and password typed. The windows implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TiaLogonWindow {
public:
    virtual ~TiaLogonWindow() = default;
    // "" when the settings were read; otherwise the reason, and the window
    // must not be shown.
    virtual std::string ReadSettings() = 0;
    // Runs the window modally: 1 (OK: the password passed), 7 (No: the
    // attempts were used up) or 2 (Cancel: the user chose not to log on).
    virtual std::int32_t RunLogon() = 0;

    virtual std::string GetOwnIPAddress() const = 0;
    virtual std::string GetIPAddress() const = 0;
    virtual std::string GetHost() const = 0;
    virtual std::uint16_t GetPort() const = 0;
    virtual std::string GetUser() const = 0;
    // The password as typed; kept only for the connection, never logged.
    virtual std::string GetPassword() const = 0;
};

// Makes a logon window for one logon.
class TiaLogonWindowFactory {
public:
    virtual ~TiaLogonWindowFactory() = default;
    virtual std::unique_ptr<TiaLogonWindow> CreateLogonWindow() = 0;
};
