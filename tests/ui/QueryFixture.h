#pragma once
// A settings folder of its own for each test of the query windows, with
// password hashes made by Python's hashlib, a fixed screen and a fixed day.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/AnsiCodePage.h"
#include "platform/DateTime.h"
#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformScreens.h"
#include "support/ConfigParserOracle.h"
#include "widgets/TabWidgetServices.h"

namespace querytest {

// PBKDF2-HMAC-SHA-256 hash text of the word made by Python (cached per word).
inline std::string PythonHash(const std::string& word)
{
    static std::map<std::string, std::string> cache;
    auto found = cache.find(word);
    if (found != cache.end()) return found->second;
    static const char* script =
        "import hashlib,os,sys\n"
        "w=sys.argv[1].encode('utf-8')\n"
        "s=os.urandom(16)\n"
        "print('pbkdf2-sha256$%d$%s$%s'%(1000,s.hex(),hashlib.pbkdf2_hmac('sha256',w,s,1000).hex()))\n";
    const testsupport::CommandResult run = testsupport::RunPythonScript(script, word);
    EXPECT_EQ(run.status, 0) << run.output;
    std::string text = run.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    cache[word] = text;
    return text;
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A key press as the user types it: to the widget, or for a window to the
// control that has its focus.
inline void TypeKey(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (w->isWindow() && w->focusWidget()) w = w->focusWidget();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

inline void TypeText(QWidget* w, const std::string& utf8)
{
    for (QChar c : QString::fromStdString(utf8)) TypeKey(w, c.toUpper().unicode(), QString(c));
}

// The logon and access words of the tests (never a word of any delivered file).
inline const char* kLogonWords[] = {"QZXW", "KESTREL", "ZUL"};
inline const char* kAccessWords[] = {"falco", "wren", "nightjars"};

class QueryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1920, 1080}}, 0);
        platform::PlatformScreens::SetFakeDepth(32);
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{5, 5});
        FDir = std::filesystem::temp_directory_path() /
               ("query_tests_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
        FCodePage = platform::AnsiCodePage();
    }
    void TearDown() override
    {
        platform::SetAnsiCodePage(FCodePage);
        platform::PlatformScreens::SetFakeDepth(std::nullopt);
        platform::PlatformScreens::SetFakeMonitors(std::nullopt);
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    // "QVNQRClient.ini" (under `name`) with the archive section, the
    // passwords and an unrelated section.
    std::filesystem::path WriteSettings(const std::string& archiveLines, const std::string& name = "QVNQRClient.ini")
    {
        std::string text = "; workstation settings\r\n[Display]\r\nGamma=1.8\r\nMode = Fast\r\n\r\n[Qvnqrclient]\r\n" +
                           archiveLines + "\r\n[Passwords]\r\n";
        for (int i = 0; i < 3; ++i) text += "Logon" + std::to_string(i + 1) + "=" + PythonHash(kLogonWords[i]) + "\r\n";
        const char* levels[] = {"Access100", "Access0", "Access1"};
        for (int i = 0; i < 3; ++i) text += std::string(levels[i]) + "=" + PythonHash(kAccessWords[i]) + "\r\n";
        text += "\r\n[Other]\r\nKeep=this value\r\n";
        const auto path = FDir / name;
        WriteAll(path, text);
        return path;
    }

    static platform::DateTimeValue Day(int year, int month, int day)
    {
        platform::DateTimeValue v = 0;
        EXPECT_TRUE(platform::TryEncodeDate(year, month, day, v));
        return v;
    }

    std::filesystem::path FDir;
    std::string FCodePage;
};

}  // namespace querytest
